// Control structures through the real program in stream mode: results
// printed by a session, run-time and compile-time reports, and the break key
// stopping a runaway loop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::run_program;

std::string fresh_drive() {
    return make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
}

// What the program printed after its banner for the given input.
std::string session(const std::string& input) {
    std::string out = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + fresh_drive()}, input).output;
    size_t at = out.find(")\n");  // the end of "(Lomem free: n)"
    return at == std::string::npos ? out : out.substr(at + 2);
}

// The program with its standard input fed in timed pieces: a key that must
// arrive while a loop runs cannot be written with the rest at once.
class TimedProgram {
public:
    TimedProgram() {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        drive_env_ = "KALVO_DRIVE=" + fresh_drive();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
            setenv("KALVO_FRONTEND", "stream", 1);
            putenv(drive_env_.data());
            char* argv[] = {const_cast<char*>(KALVO_BIN), const_cast<char*>("-m200"), nullptr};
            execv(KALVO_BIN, argv);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~TimedProgram() {
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void write_text(const std::string& text) {
        collect(0);
        (void)!write(input_, text.data(), text.size());
    }
    // Waits while collecting what the program prints.
    void wait_ms(int ms) { collect(ms); }

    // Closes the input and reads until the program ends (at most 20 s).
    std::string finish() {
        close(input_);
        input_ = -1;
        for (int waited = 0; waited < 20000 && output_ >= 0; waited += 100) collect(100);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
        return output;
    }

    std::string output;

private:
    // Reads what is there, waiting up to ms for more.
    void collect(int ms) {
        for (;;) {
            if (output_ < 0) return;
            pollfd p = {output_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return;
            char buf[4096];
            ssize_t n = read(output_, buf, sizeof buf);
            if (n <= 0) {
                close(output_);
                output_ = -1;
                return;
            }
            output.append(buf, size_t(n));
        }
    }

    std::string drive_env_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
};

// Ctrl-C is the break key in stream mode; the loop never calls into C++,
// so the break is taken in the compiled code itself.
TEST(ControlProgram, TheBreakKeyStopsARunawayLoop) {
    TimedProgram p;
    p.write_text(": f begin again ; f\n");
    p.wait_ms(300);
    p.write_text("\x03");
    // The break empties the key queue: what follows comes after it.
    p.wait_ms(200);
    p.write_text("1 2 .S\n");
    std::string out = p.finish();
    size_t report = out.find("\nCtrl-Break.\n");
    ASSERT_NE(report, std::string::npos) << out;
    size_t stack = out.find("(0) 1 2 .S Stack: 1 2 ", report);
    EXPECT_NE(stack, std::string::npos) << out;
}

TEST(ControlProgram, LoopsAndCasesComputeTheirResults) {
    std::string out = session(
        ": plus [[ AD 01 06 ]] ;\n"
        ": sum 0 1 100 make i plus endmake ; sum .S\n"
        ": grid 0 3 0 do 4 0 do j 10 * i plus plus enddo enddo ; grid .S\n"
        ": choose case 1 of 100 endof 2 of 200 endof 0 endcase ; 2 choose 7 choose .S\n"
        ": sel if 1 else 2 then ; 0 sel 5 sel .S\n");
    EXPECT_NE(out.find("sum .S Stack: 5050 \n"), std::string::npos) << out;
    // j over 0..2 times 4 values of i, and i over 0..3 three times.
    EXPECT_NE(out.find("grid .S Stack: 5050 138 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stack: 5050 138 200 0 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stack: 5050 138 200 0 2 1 \n"), std::string::npos) << out;
}

TEST(ControlProgram, ReportsNameTheLoopAndDropTheBrokenDefinition) {
    std::string out = session(
        ": one 1 0 do enddo ;\n"
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do one enddo enddo enddo enddo enddo ; t\n"
        ": w 3 0 do 1 if 1 when\n"
        "w\n"
        ": v begin ;\n"
        "v\n");
    EXPECT_NE(out.find("\nStack: 1 0 \nCalls: one t interpret \nToo many nested loops control structures\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n'DO' not called beforehand\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nw : Word not found and not a number\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BEGIN... structure not ended\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nv : Word not found and not a number\n"), std::string::npos) << out;
    // After the errors the depths are empty again: a fresh nest of five runs.
    std::string again = session(
        ": one 1 0 do enddo ;\n"
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do one enddo enddo enddo enddo enddo ; t\n"
        ": four 1 0 do 1 0 do 1 0 do 1 0 do one enddo enddo enddo enddo 9 ; four .S\n");
    EXPECT_NE(again.find("four .S Stack: 9 \n"), std::string::npos) << again;
}

}  // namespace
