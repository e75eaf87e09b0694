// Runs one of the built programs as a child process in stream mode and
// collects what it printed and how it ended.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kalvo::testing {

struct ProgramRun {
    int status = -1;       // exit status, or 128 + signal
    std::string output;    // standard output
    std::string errors;    // standard error
    bool timed_out = false;
    bool break_sent = false;
};

// How the child starts and how long it may take.
struct RunSetup {
    std::vector<int> closed;  // standard descriptors it starts without
    int limit_ms = 60000;     // then it is killed and timed_out set
    int break_after_ms = -1;  // silent this long: sent the break key (SIGINT), once
};

// env: extra NAME=VALUE settings; input: what standard input holds.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, const std::string& input = "",
                       const RunSetup& setup = {});

// A fresh drive root holding copies of the named files of the built drive
// (paths relative to its root, such as "KALVO/KB_US.KKB").
// In a forked child: becomes the program in stream mode (never returns).
[[noreturn]] void exec_in_stream_mode(const std::string& program, const std::vector<std::string>& args,
                                      const std::vector<std::string>& env);

std::string make_drive(const std::vector<std::string>& files);

std::string read_file(const std::string& path);

}  // namespace kalvo::testing
