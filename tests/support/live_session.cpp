/*
 * Keeps one child program running on two pipes while a test types at it and watches its replies.
 * The constructor forks and starts it with standard output and error on one pipe, and waiting,
 * timed reading and finishing all collect through read_some into one growing string. A descriptor
 * or pid of -1 marks an end already closed or a child already reaped, and the methods test for it
 * before acting.
 */
#include "tests/support/live_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"

namespace kalvo::testing {
namespace {

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The first field of /proc/<pid>/task/<tid>/schedstat: nanoseconds on a processor.
int64_t schedstat_ns(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return -1;
    int64_t total = 0;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
        int64_t ns;
        if (f >> ns) {
            total += ns;
            any = true;
        }
    }
    closedir(d);
    // A total of 0 is a valid reading, so any tells it from no readable task; -1 makes cpu_ns fall
    // back to stat_ns.
    return any ? total : -1;
}

// utime and stime of /proc/<pid>/stat, fields 14 and 15, in clock ticks.
int64_t stat_ns(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The program name in parentheses may itself hold spaces or parentheses, so fields are counted
    // from the last one; close + 2 lands on field 3.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    int64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    // At 100 ticks a second, one tick counts as 10000000 ns.
    return (utime + stime) * (1000000000 / sysconf(_SC_CLK_TCK));
}

}  // namespace

LiveSession::LiveSession(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // A copy of in[1] left open in the child would keep its own input from ever reaching end
        // of file.
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        exec_in_stream_mode(program, args, env);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    signal(SIGPIPE, SIG_IGN);
}

LiveSession::~LiveSession() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

void LiveSession::type(const std::string& text) {
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
}

bool LiveSession::read_some(int timeout_ms) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    // End of file or an error closes the pipe; out_ at -1 then ends the loops in wait_for and
    // read_for early.
    if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    output_.append(buf, size_t(n));
    return true;
}

bool LiveSession::wait_for(const std::string& text, int timeout_ms, size_t from) {
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        // Searches the collected output again after each read, so a text split between two reads
        // is still found.
        if (output_.find(text, from) != std::string::npos) return true;
        int64_t left = deadline - now_ms();
        if (left <= 0 || out_ < 0) return false;
        read_some(int(left));
    }
}

void LiveSession::read_for(int ms) {
    int64_t deadline = now_ms() + ms;
    for (int64_t left; (left = deadline - now_ms()) > 0 && out_ >= 0;) read_some(int(left));
}

int64_t LiveSession::cpu_ns() const {
    if (pid_ <= 0) return -1;
    int64_t ns = schedstat_ns(pid_);
    return ns >= 0 ? ns : stat_ns(pid_);
}

int LiveSession::finish(int timeout_ms) {
    if (in_ >= 0) close(in_);
    in_ = -1;
    int64_t deadline = now_ms() + timeout_ms;
    int status = 0;
    while (pid_ > 0) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // pid_ stays set here, so the destructor kills and reaps the program.
        if (now_ms() >= deadline) return -1;
        // Draining the output while waiting keeps the program from blocking on a full pipe before
        // it can exit.
        read_for(5);
    }
    return -1;
}

}  // namespace kalvo::testing
