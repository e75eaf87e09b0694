// Runs a piece of the booted system in a forked child and collects what it
// printed through the BIOS and how it ended. Errors end in the error routine,
// which never returns and ends the program: a child keeps the test process
// alive and lets the report be read.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/host_exit.h"
#include "platform/screen_stream.h"
#include "platform/video_bios.h"

namespace kalvo::testing {

struct ChildRun {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // the BIOS text output, CR LF as "\n"
};

inline ChildRun run_in_child(const std::function<void()>& body) {
    int out[2];
    if (pipe(out)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        platform::stream_attach(out[1]);
        platform::video_set_hooks(platform::stream_put, nullptr);
        platform::register_restore(platform::stream_flush);
        body();
        platform::stream_flush();
        _exit(0);
    }
    close(out[1]);
    ChildRun run;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) run.output.append(buf, size_t(n));
    close(out[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return run;
}

}  // namespace kalvo::testing
