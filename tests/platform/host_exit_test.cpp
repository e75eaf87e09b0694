// The ways out of the program that must leave the host as it was and must
// not hang: a signal in the terminal front end, standard descriptors the
// program starts without, a screen dump into a FIFO.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/irq.h"
#include "platform/process/host_exit.h"
#include "platform/frontends/screen_render.h"
#include "tests/support/run_program.h"

namespace kalvo::platform {
namespace {

using kalvo::testing::ProgramRun;
using kalvo::testing::run_program;
using kalvo::testing::RunSetup;
using Clock = std::chrono::steady_clock;

constexpr auto start_bound = std::chrono::seconds(10);  // bounds, not timings
constexpr int run_bound_ms = 10000;

// ---- A signal in the terminal front end ------------------------------------

// KALVO on a pseudo-terminal of its own, in its own session; the test keeps
// the terminal's other side and the terminal itself to check its mode.
class TerminalRun {
public:
    explicit TerminalRun(int ignored_signal = 0) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) || unlockpt(master_)) return;
        char name[128];
        if (ptsname_r(master_, name, sizeof name)) return;
        terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0) return;
        winsize ws{30, 100, 0, 0};
        ioctl(terminal_, TIOCSWINSZ, &ws);
        tcgetattr(terminal_, &before_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            dup2(terminal_, 0);
            dup2(terminal_, 1);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 2);
            unsetenv("KALVO_FRONTEND");
            unsetenv("KALVO_SCREEN_DUMP");
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (ignored_signal) signal(ignored_signal, SIG_IGN);
            execl(KALVO_BIN, KALVO_BIN, "-m200", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) close(terminal_);
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program drew until text shows on the screen drawn. A
    // frame writes only the cells that changed, so text with blanks (or
    // written across two frames) comes in pieces: the bytes are played on
    // a screen of the terminal's size. shown_at() is then the offset in
    // drawn() of the byte that completed the text.
    bool wait_for(const std::string& text) {
        for (auto end = Clock::now() + start_bound; Clock::now() < end;) {
            if (find_shown(text)) return true;
            read_some(25);
        }
        return find_shown(text);
    }
    size_t shown_at() const { return shown_at_; }
    // Waits for the end, reading on; false when it did not come in time.
    bool wait_for_end(int* wstatus) {
        for (auto end = Clock::now() + start_bound; Clock::now() < end;) {
            if (waitpid(pid_, wstatus, WNOHANG) == pid_) {
                ended_ = true;
                while (read_some(0)) {
                }
                return true;
            }
            read_some(5);
        }
        return false;
    }
    // Still running after a moment.
    bool alive_after_a_while() {
        for (int i = 0; i < 40; ++i) read_some(5);
        return waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    bool mode_as_before() const {
        termios now{};
        if (tcgetattr(terminal_, &now)) return false;
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
               std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }
    const std::string& drawn() const { return drawn_; }

private:
    static constexpr int rows = 30, cols = 100;  // the size given to the terminal

    bool find_shown(const std::string& text) {
        if (screen_text().find(text) != std::string::npos) return true;
        while (fed_ < drawn_.size()) {
            size_t at = fed_++;
            if (play(uint8_t(drawn_[at])) && screen_text().find(text) != std::string::npos) {
                shown_at_ = at;
                return true;
            }
        }
        return false;
    }
    std::string screen_text() const {
        std::string t;
        for (const std::string& row : screen_) t += row + "\n";
        return t;
    }
    // The sequences the front end sends that move the cursor or change
    // cells (cursor position, clear, CR and LF); every other one changes
    // no cell. A character other than ASCII shows as '?'. True when a
    // cell was written.
    bool play(uint8_t b) {
        if (screen_.empty()) screen_.assign(rows, std::string(cols, ' '));
        if (state_ == 1) {  // after ESC
            state_ = b == '[' ? 2 : 0;
            params_.clear();
            return false;
        }
        if (state_ == 2) {  // inside CSI
            if (b < 0x40) {
                params_ += char(b);
                return false;
            }
            state_ = 0;
            if (b == 'H' && (params_.empty() || std::isdigit(uint8_t(params_[0])))) {
                size_t semi = params_.find(';');
                int r = std::atoi(params_.substr(0, semi).c_str());
                int c = semi == std::string::npos ? 1 : std::atoi(params_.substr(semi + 1).c_str());
                row_ = std::clamp(r ? r - 1 : 0, 0, rows - 1);
                col_ = std::clamp(c ? c - 1 : 0, 0, cols - 1);
            } else if (b == 'J' && params_ == "2") {
                screen_.assign(rows, std::string(cols, ' '));
            }
            return false;
        }
        if (b == 0x1B) {
            state_ = 1;
            return false;
        }
        if (b == '\r') col_ = 0;
        if (b == '\n') row_ = std::min(row_ + 1, rows - 1);
        if (b < 0x20 || (b >= 0x80 && b < 0xC0)) return false;  // controls, UTF-8 continuations
        screen_[size_t(row_)][size_t(col_)] = b < 0x80 ? char(b) : '?';
        col_ = std::min(col_ + 1, cols - 1);
        return true;
    }

    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        drawn_.append(buf, size_t(n));
        return true;
    }
    int master_ = -1, terminal_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string drawn_;
    size_t fed_ = 0, shown_at_ = std::string::npos;
    std::vector<std::string> screen_;
    int state_ = 0, row_ = 0, col_ = 0;
    std::string params_;
};

struct SignalCase {
    const char* name;
    int sig;
};

void expect_given_back_and_ended_by(const SignalCase& c) {
    TerminalRun run;
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for("Memory free: ")) << run.drawn();
    ASSERT_EQ(kill(run.pid(), c.sig), 0);
    int wstatus = 0;
    ASSERT_TRUE(run.wait_for_end(&wstatus)) << "still running";
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "exit status " << WEXITSTATUS(wstatus);
    EXPECT_EQ(WTERMSIG(wstatus), c.sig);
    EXPECT_TRUE(run.mode_as_before()) << "the terminal is left raw";
    size_t leave = run.drawn().rfind(terminal_leave_sequence);
    ASSERT_NE(leave, std::string::npos) << "the alternate screen is left on";
    EXPECT_LT(run.drawn().rfind(terminal_enter_sequence), leave);
}

TEST(HostExit, AnEndingSignalGivesTheTerminalBackAndEndsByThatSignal) {
    const SignalCase cases[] = {
        {"SIGALRM", SIGALRM},
        {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
        {"SIGPIPE", SIGPIPE},
        {"SIGVTALRM", SIGVTALRM},
        {"the interrupt line's, from outside", irq_async_signal()},
        {"SIGRTMIN+3", SIGRTMIN + 3},
        {"SIGRTMAX", SIGRTMAX},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_given_back_and_ended_by(c);
    }
}

TEST(HostExit, ASignalIgnoredAtStartStaysIgnored) {
    TerminalRun run(SIGHUP);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for("Memory free: ")) << run.drawn();
    ASSERT_EQ(kill(run.pid(), SIGHUP), 0);
    EXPECT_TRUE(run.alive_after_a_while());
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    int wstatus = 0;
    ASSERT_TRUE(run.wait_for_end(&wstatus));
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);
    EXPECT_TRUE(run.mode_as_before());
}

// Every frame is one synchronized update: the banner is drawn inside one,
// and the terminal is never left inside one.
TEST(HostExit, FramesAreSynchronizedUpdatesAndNoneIsLeftOpen) {
    TerminalRun run;
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for("Memory free: ")) << run.drawn();
    std::string drawn = run.drawn();
    size_t banner = run.shown_at();
    size_t begin = drawn.rfind(terminal_frame_begin, banner), end = drawn.rfind(terminal_frame_end, banner);
    ASSERT_NE(begin, std::string::npos) << drawn;
    EXPECT_TRUE(end == std::string::npos || end < begin) << "the banner is drawn inside an update";
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    int wstatus = 0;
    ASSERT_TRUE(run.wait_for_end(&wstatus));
    drawn = run.drawn();
    size_t leave = drawn.rfind(terminal_leave_sequence);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(drawn.find(terminal_frame_begin, leave), std::string::npos) << "no frame after the give-back";
}

// ---- Standard descriptors the program starts without -----------------------

TEST(HostExit, ClosedStandardDescriptorsAreEmptyInputAndNowhereOutput) {
    struct Case {
        const char* name;
        std::vector<int> closed;
        std::string input, output;
    } cases[] = {
        {"standard input", {0}, "", ""},
        {"all three", {0, 1, 2}, "", ""},
        {"standard output", {1}, "1 2 + .\r", ""},
        {"standard error", {2}, "1 2 + .\r", "(0) 1 2 + . 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = run_program(KALVO_BIN, {}, {}, c.input, RunSetup{c.closed, run_bound_ms});
        ASSERT_FALSE(run.timed_out) << "it never ended";
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
}

// ---- The screen dump into a FIFO -------------------------------------------

TEST(HostExit, AScreenDumpIntoAFifoWithoutAReaderIsSkippedWithANote) {
    const char note[] = "kalvo: KALVO_SCREEN_DUMP is a FIFO with no reader: the screen dump is skipped\n";
    struct Case {
        const char* name;
        bool reader;
    } cases[] = {{"no reader", false}, {"a reader", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char templ[] = "/tmp/kalvo-fifo-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        std::string fifo = std::string(templ) + "/dump";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ProgramRun run = run_program(KALVO_BIN, {}, {"KALVO_SCREEN_DUMP=" + fifo}, "1 2 + .\r",
                                     RunSetup{{}, run_bound_ms});
        std::string dump;
        char buf[4096];
        for (ssize_t n; reader >= 0 && (n = read(reader, buf, sizeof buf)) > 0;) dump.append(buf, size_t(n));
        if (reader >= 0) close(reader);
        unlink(fifo.c_str());
        rmdir(templ);
        ASSERT_FALSE(run.timed_out) << "it never ended";
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("(0) 1 2 + . 3\n"), std::string::npos) << run.output;
        if (c.reader) {
            EXPECT_EQ(run.errors, "");
            EXPECT_NE(dump.find("(0) 1 2 + . 3 "), std::string::npos) << dump;
            EXPECT_NE(dump.find("\ncursor "), std::string::npos) << dump;
        } else {
            EXPECT_EQ(run.errors, note);
        }
    }
}

// ---- Two ways out at once ----------------------------------------------------

// A restore routine that takes a while and says when it is done; whatever
// ends the process meanwhile must let it finish.
void say(const char* text) { (void)!write(2, text, std::strlen(text)); }
void slow_restore() {
    say("restore began\n");
    usleep(300000);
    say("restore ended\n");
}
void on_term(int sig) { host_exit_by_signal(sig); }

TEST(HostExitTogether, ASignalDuringTheRestoresWaitsForThem) {
    EXPECT_EXIT(
        {
            signal(SIGTERM, on_term);
            register_restore([] {
                kill(getpid(), SIGTERM);  // arrives in the middle, on this thread
                slow_restore();
            });
            host_exit(0);
        },
        ::testing::ExitedWithCode(0), "restore began\nrestore ended\n");
}

TEST(HostExitTogether, AnExitOnAnotherThreadWaitsForTheRestoresUnderWay) {
    EXPECT_EXIT(
        {
            register_restore(slow_restore);
            std::thread([] { host_exit(0); }).detach();
            usleep(50000);
            host_exit(0);
        },
        ::testing::ExitedWithCode(0), "restore began\nrestore ended\n");
}

}  // namespace
}  // namespace kalvo::platform
