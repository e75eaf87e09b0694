// A session with one of the built programs that the test types into while it
// runs: the program in stream mode on pipes, input written when the test
// wants, output read as it comes, and the program's own processor time.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::testing {

class LiveSession {
public:
    // env: extra NAME=VALUE settings.
    LiveSession(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    void type(const std::string& text);
    // Reads output until it holds text after position from (bytes of the
    // output so far), or timeout_ms pass; whether it came.
    bool wait_for(const std::string& text, int timeout_ms, size_t from = 0);
    // Reads what came within ms.
    void read_for(int ms);
    const std::string& output() const { return output_; }

    // Processor time the program has used so far, every thread of it, in
    // nanoseconds (from the scheduler's per-task counts, else from the
    // clock-tick counts); -1 when it cannot be read.
    int64_t cpu_ns() const;

    // Ends the input and waits up to timeout_ms for the end; the exit
    // status, or -1 (the program is killed then).
    int finish(int timeout_ms);

private:
    bool read_some(int timeout_ms);
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string output_;
};

}  // namespace kalvo::testing
