// Runs a piece of the booted system in a forked child and collects what it
// printed through the BIOS and how it ended. Errors end in the error routine,
// which never returns: a child keeps the test process alive and lets the
// report be read. The child's keyboard is an empty stream, so an
// interpreter waiting for a line ends the program.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/bios/video_bios.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/host_exit.h"

namespace kalvo::testing {

struct ChildRun {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // every byte the BIOS teletype printed
    bool returned() const { return status == 0; }
};

// The status of a child whose body came back without an error.
constexpr int body_returned = 0;

namespace child_output {
inline int fd = -1;
inline char buffer[64 * 1024];
inline size_t used = 0;
inline void put(uint8_t ch) {
    if (used < sizeof buffer) buffer[used++] = char(ch);
}
// Async-signal-safe: it runs among the restore routines on the way out.
inline void flush() {
    for (size_t done = 0; done < used;) {
        ssize_t n = write(fd, buffer + done, used - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    used = 0;
}
}  // namespace child_output

inline ChildRun run_in_child(const std::function<void()>& body) {
    int out[2];
    if (pipe(out)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30);
        close(out[0]);
        child_output::fd = out[1];
        platform::video_set_hooks(child_output::put, nullptr);
        platform::register_restore(child_output::flush);
        int input[2];
        if (pipe(input)) _exit(97);
        close(input[1]);
        platform::kbd_host_start_fd(input[0], true);
        body();
        child_output::flush();
        _exit(body_returned);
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
