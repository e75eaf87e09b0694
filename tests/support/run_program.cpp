/*
 * Runs a program to its end in a forked child, feeding its input and collecting output and errors
 * through three pipes served by one poll loop. A single deadline covers both that loop and the
 * wait for the exit after it. The child side, exec_in_stream_mode, sets up arguments and
 * environment and replaces the process; the remaining helpers read a whole file and build a
 * temporary drive.
 */
#include "run_program.h"

#include "tests/support/optimised_suite.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kalvo::testing {

void exec_in_stream_mode(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    static char tier_option[] = "-O";
    if (optimised_suite()) argv.push_back(tier_option);
    argv.push_back(nullptr);
    setenv("KALVO_FRONTEND", "stream", 1);
    // putenv keeps the pointer itself, so the strings in env must live until execv. Coming after
    // setenv, an entry here can override KALVO_FRONTEND.
    for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& input,
                       const RunSetup& setup) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // Closed after the dup2 calls, which would otherwise open these standard descriptors
        // again.
        for (int fd : setup.closed) close(fd);
        exec_in_stream_mode(program, args, env);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The input goes in as the program takes it, between reads of its
    // output: a program that answers before it has read all of a long
    // input would otherwise fill its output pipe while the input waits.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int in_fd = in[1];
    if (input.empty()) {
        close(in_fd);
        // poll skips negative descriptors, so -1 retires an entry of fds without moving the
        // others.
        in_fd = -1;
    } else {
        fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    }
    ProgramRun run;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // Counts the two output pipes only; input still unwritten does not keep the loop going.
    int open_fds = 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(setup.limit_ms);
    auto left_ms = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return int(left.count() > 0 ? left.count() : 0);
    };
    while (open_fds > 0) {
        bool may_break = setup.break_after_ms >= 0 && !run.break_sent;
        // With a limit of 60000 and a break after 200, poll waits 200 ms at first; any ready
        // descriptor starts that wait anew. Once the break is sent, poll waits for all the time
        // left.
        int wait_ms = may_break && setup.break_after_ms < left_ms() ? setup.break_after_ms : left_ms();
        int ready = poll(fds, 3, wait_ms);
        if (ready == 0 && may_break && left_ms() > 0) {
            kill(pid, SIGINT);
            run.break_sent = true;
            continue;
        }
        if (ready <= 0) break;
        if (fds[2].fd >= 0 && fds[2].revents) {
            ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            // EAGAIN means the pipe is full, so the rest waits for the next round. Another error,
            // such as the child having closed its input, drops the rest.
            if ((n < 0 && errno != EAGAIN) || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up may come without POLLIN; the read must still happen, since its 0 is what
            // closes the pipe and lowers open_fds.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? run.output : run.errors).append(buf, size_t(n));
            }
        }
    }
    int wstatus = 0;
    // Closed output does not prove that the child has ended, so it is polled each millisecond
    // until the deadline, then killed and reaped.
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (left_ms() == 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        usleep(1000);
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    // A child ended by SIGKILL, signal 9, gives 137.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return run;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string make_drive(const std::vector<std::string>& files) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char templ[] = "/tmp/kalvo-drive-XXXXXX";
    std::string root = mkdtemp(templ);
    mkdir((root + "/KALVO").c_str(), 0755);
    mkdir((root + "/KALVO/TEMP").c_str(), 0755);
    for (auto& f : files) {
        std::ofstream o(root + "/" + f, std::ios::binary);
        o << read_file(std::string(KALVO_BUILD_DRIVE) + "/" + f);
    }
    return root;
}

}  // namespace kalvo::testing
