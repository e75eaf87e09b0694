// Threads in sessions with the built program: the report of an error inside
// a thread, a key wait that lets the other threads run, the break that stops
// threads wherever they stand, and a session whose threads all wait using no
// processor time.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/live_session.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo::testing;

std::string test_drive() { return make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"}); }

ProgramRun run_script(const std::string& script, const RunSetup& setup = {}) {
    return run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + test_drive()}, script, setup);
}

// Whether the texts come in this order in text.
::testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << p << "\" missing after offset " << at << " in:\n" << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(ThreadReport, AnErrorInsideAThreadNamesTheThreadsAndLeavesThreadZeroAlone) {
    ProgramRun run = run_script(
        "variable zero\n"
        ": spin begin Yield again ;\n"
        ": inner zero @ / ;\n"
        ": divides 1 2 inner drop ;\n"
        ": fails 0 NewThread spin drop 0 NewThread divides drop 5 6 Yield ;\n"
        "fails\n"
        ".S\n"
        "NbThreads . ActiveThread .\n");
    EXPECT_TRUE(in_order(run.output, {"fails \n", "Threads running: 0 1 2 \n", "Active thread was thread #2\n",
                                      "Stack: ", "Calls: divides EndThread \n", "Thread #2\n",
                                      "Division by zero or quotient too large (not 32-bits)", ".S Stack: empty",
                                      "NbThreads . ActiveThread . 10"}));
    EXPECT_EQ(run.status, 1);
}

TEST(ThreadReport, AnErrorInThreadZeroAmongOthersNamesNoActiveThread) {
    ProgramRun t = run_script(": spin begin Yield again ;\nvariable zero\n: t 0 NewThread spin drop Yield 1 zero @ / ;\nt\n");
    EXPECT_TRUE(in_order(t.output, {"Threads running: 0 1 \n", "Stack: ", "Division by zero"}));
    EXPECT_EQ(t.output.find("Active thread was thread #"), std::string::npos) << t.output;
    EXPECT_EQ(t.output.find("Thread #"), std::string::npos) << t.output;
}

TEST(ThreadReport, NewThreadWithoutANameIsErrorTwentyOne) {
    ProgramRun run = run_script(": nameless NewThread\nnameless\n");
    EXPECT_TRUE(in_order(run.output, {"No word name was specified", "nameless : Word not found and not a number"}));
}

// The break stops the threads wherever they stand: spinning on Yield,
// asleep in a delay, or in a delay while another thread spins.
struct BreakCase {
    const char* name;
    const char* script;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class ThreadBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(ThreadBreak, StopsEveryThreadAndTheSessionGoesOn) {
    RunSetup setup;
    setup.break_after_ms = 500;
    setup.limit_ms = 20000;
    ProgramRun run = run_script(std::string(GetParam().script) + "NbThreads . ActiveThread .\n", setup);
    ASSERT_TRUE(run.break_sent);
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(in_order(run.output, {"Ctrl-Break.", "NbThreads . ActiveThread . 10"}));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ThreadBreak,
    ::testing::Values(
        BreakCase{"Spinning", ": spin begin Yield again ;\n: go 0 NewThread spin drop 0 NewThread spin drop spin ;\ngo\n"},
        BreakCase{"LongDelay", "1000000 delay\n"},
        BreakCase{"DelayAmongSpinners", ": spin begin Yield again ;\n: go 0 NewThread spin drop 1000000 delay ;\ngo\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadKeyWait, TheOtherThreadsRunWhileKeyWaits) {
    LiveSession s(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + test_drive()});
    s.type(": dots begin 46 emit 20 delay again ;\n: kw 0 NewThread dots drop key . ;\nkw\n");
    ASSERT_TRUE(s.wait_for("kw ", 10000)) << s.output();
    size_t echo = s.output().find("kw ");
    // No key has been typed yet: the dots come from the other thread.
    EXPECT_TRUE(s.wait_for(".....", 10000, echo)) << s.output();
    s.type("A\n");
    EXPECT_TRUE(s.wait_for("65", 10000, echo)) << s.output();
    EXPECT_EQ(s.finish(10000), 0);
}

// $input waits as key does. Meanwhile thread 0 grows a dynamic string
// above the one being typed into and compacts, which moves it: the typed
// text lands in its block as it is now, and the grown string is untouched.
TEST(ThreadKeyWait, InputLetsTheOtherThreadsRunAndFollowsItsMovedString) {
    LiveSession s(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + test_drive()});
    s.type("4 4 dstring d\n20 fstring f\nf\n: in f 20 $input ;\n"
           ": go 0 NewThread in drop Yield \" 0123456789\" d $! dust f <> . begin 46 emit 20 delay NbThreads 1 = until ;\n"
           "go\n");
    ASSERT_TRUE(s.wait_for("go ", 10000)) << s.output();
    size_t echo = s.output().find("go ");
    EXPECT_TRUE(s.wait_for("-1.....", 10000, echo)) << s.output();
    s.type("hello\n");
    ASSERT_TRUE(s.wait_for("hello", 10000, echo)) << s.output();
    s.type("f type space f $len . space d type\n");
    EXPECT_TRUE(s.wait_for("hello 5 0123456789", 10000, echo)) << s.output();
    EXPECT_EQ(s.finish(10000), 0);
}

// A session that waits, typed up to its wait: the line with the wait, what
// ends it, and what it prints then.
struct IdleCase {
    const char* name;
    const char* setup;
    const char* wait_line;
    const char* answer;
    const char* printed;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleSession : public ::testing::TestWithParam<IdleCase> {};

// Processor time over wall time, both measured around the same two
// seconds; a loaded machine stretches the wall time, not the program's
// processor time.
TEST_P(IdleSession, UsesUnderTwoPercentOfAProcessor) {
    const IdleCase& c = GetParam();
    LiveSession s(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + test_drive()});
    s.type(std::string(c.setup) + c.wait_line + "\n");
    ASSERT_TRUE(s.wait_for(std::string(c.wait_line) + " ", 10000)) << s.output();
    s.read_for(200);  // settled into the wait
    using clock = std::chrono::steady_clock;
    int64_t cpu0 = s.cpu_ns();
    auto wall0 = clock::now();
    s.read_for(2000);
    int64_t cpu1 = s.cpu_ns();
    double wall_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - wall0).count());
    ASSERT_GE(cpu0, 0) << "no processor time to read";
    double share = double(cpu1 - cpu0) / wall_ns;
    EXPECT_LT(share, 0.02) << (cpu1 - cpu0) / 1000 << " us of processor in " << wall_ns / 1e6 << " ms";
    size_t before = s.output().size();
    s.type(c.answer);
    EXPECT_TRUE(s.wait_for(c.printed, 10000, before)) << s.output();
    EXPECT_EQ(s.finish(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, IdleSession,
    ::testing::Values(
        IdleCase{"AtThePrompt", "", "1 .", "2 .\n", "2"},
        IdleCase{"InKey", "", "key .", "A\n", "65"},
        IdleCase{"InKeyWhileThreadsDelay", ": tick begin 100 delay again ;\n: kw 0 NewThread tick drop 0 NewThread tick drop key . ;\n",
                 "kw", "A\n", "65"},
        IdleCase{"InKeyInTwoThreads", ": k2 key drop ;\n: kk 0 NewThread k2 drop key . ;\n", "kk", "A\n", "65"},
        IdleCase{"InDelay", "", "3072 delay 7 .", "", "7"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
