// A script piped into the program: typed in order with the break byte in
// its place, its last line entered without a line feed, a line longer than
// the line editor keeps reported, the quiet stream that leaves just the
// program's output, and the exit status of both front ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::ProgramRun;
using kalvo::testing::RunSetup;
using kalvo::testing::run_program;

// Bounded: a break that never goes off leaves the loop running.
RunSetup bounded() {
    RunSetup s;
    s.limit_ms = 20000;
    return s;
}

ProgramRun run(const std::string& input, const std::vector<std::string>& env = {}) {
    return run_program(KALVO_BIN, {"-m200"}, env, input, bounded());
}

TEST(ScriptBreak, StopsTheWordThatRunsAfterEveryLineBeforeItRan) {
    auto r = run(": forever begin again ;\n1 .\n2 .\nforever\n\x03" "3 .\n");
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.status, 1);
    size_t one = r.output.find("(0) 1 . 1\n"), two = r.output.find("(0) 2 . 2\n");
    size_t stopped = r.output.find("(0) forever \nStack: empty\nCalls: ");
    EXPECT_NE(r.output.find("\nCtrl-Break.\n", stopped), std::string::npos) << r.output;
    size_t three = r.output.find("(0) 3 . 3\n");
    ASSERT_NE(stopped, std::string::npos) << r.output;
    EXPECT_LT(one, two);
    EXPECT_LT(two, stopped);
    EXPECT_NE(three, std::string::npos) << r.output;
    EXPECT_LT(stopped, three);
}

TEST(ScriptBreak, EachBreakStopsItsOwnLine) {
    auto r = run(": forever begin again ;\nforever\n\x03" "forever\n\x03" "7 .\n");
    ASSERT_FALSE(r.timed_out) << r.output;
    size_t first = r.output.find("Ctrl-Break.");
    ASSERT_NE(first, std::string::npos) << r.output;
    size_t second = r.output.find("Ctrl-Break.", first + 1);
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_GT(r.output.find("(0) 7 . 7\n"), second);
}

// More input than a pipe holds, answered line by line: the script is
// taken as the program reads it while its output is read.
TEST(PipedScript, AScriptLongerThanAPipeHoldsRunsToItsEnd) {
    std::string script;
    for (int n = 0; n < 12000; ++n) script += std::to_string(n) + " 1 + .\n";
    ASSERT_GT(script.size(), 65536u);
    auto r = run(script);
    ASSERT_FALSE(r.timed_out) << r.output.substr(0, 200);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(0) 11999 1 + . 12000\n"), std::string::npos) << r.output.substr(r.output.size() - 200);
}

TEST(PipedScript, TheLastLineRunsWithoutALineFeed) {
    auto r = run("3 4 + .");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(0) 3 4 + . 7\n"), std::string::npos) << r.output;
}

TEST(PipedScript, ALineLongerThanTheLineEditorKeepsIsReported) {
    std::string comment = "\\ " + std::string(300, 'x');
    auto r = run("1 .\n" + comment + "\n2 .\n");
    EXPECT_EQ(r.errors,
              "kalvo: input line 2 is longer than 255 characters; the line editor keeps the first 255\n");
    EXPECT_NE(r.output.find("(0) 2 . 2\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.status, 0);
}

TEST(PipedScript, ALineOfExactlyTheMaximumIsNotReported) {
    std::string comment = "\\ " + std::string(253, 'x');
    auto r = run(comment + "\n");
    EXPECT_EQ(r.errors, "");
}

const std::vector<std::string> quiet = {"KALVO_STREAM=quiet"};

struct QuietCase {
    const char* what;
    const char* script;
    const char* output;
    int status;
};

const QuietCase quiet_cases[] = {
    {"a definition and its use", ": sq dup * ;\n5 sq .\n3 sq .\n", "259", 0},
    {"nothing printed", ": sq dup * ;\n", "", 0},
    {"last line without its line feed", "1 . 2 .", "12", 0},
    {"an error report ends its line",
     "1 .\nfoo\n2 .\n",
     "1\nStack: empty\nCalls: interpret \nfoo : Word not found and not a number\n2", 1},
    {"an error report at the start takes no empty line",
     "foo\n",
     "Stack: empty\nCalls: interpret \nfoo : Word not found and not a number\n", 1},
    {"one report after another",
     "foo\nbar\n",
     "Stack: empty\nCalls: interpret \nfoo : Word not found and not a number\n"
     "Stack: empty\nCalls: interpret \nbar : Word not found and not a number\n", 1},
};

class QuietStream : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietStream, GivesJustTheProgramsOutputAndItsErrorReports) {
    const QuietCase& c = GetParam();
    auto r = run(c.script, quiet);
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.errors, "") << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Scripts, QuietStream, ::testing::ValuesIn(quiet_cases));

TEST(QuietStreamSetting, AnUnknownValueIsNamedAndTheStreamShowsEverything) {
    auto r = run("1 .\n", {"KALVO_STREAM=silent"});
    EXPECT_EQ(r.errors, "kalvo: KALVO_STREAM is quiet or unset; the stream shows everything\n");
    EXPECT_NE(r.output.find("(0) 1 . 1\n"), std::string::npos) << r.output;
}

// The status of a normal end, by front end: a script fails when it reported
// an error; a session at the terminal ends with 0 whatever it reported.
struct EndCase {
    const char* what;
    const char* frontend;
    const char* script;
    int status;
};

const EndCase end_cases[] = {
    {"stream, no error, end of input", "stream", "1 .\n", 0},
    {"stream, an error, end of input", "stream", "foo\n1 .\n", 1},
    {"stream, an error, then (bye)", "stream", "foo\n(bye)\n", 1},
    {"stream, no error, then (bye)", "stream", "(bye)\n", 0},
    {"terminal, an error, end of input", "terminal", "foo\n1 .\n", 0},
    {"terminal, an error, then (bye)", "terminal", "foo\n(bye)\n", 0},
    {"terminal, no error, end of input", "terminal", "1 .\n", 0},
};

class EndStatus : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndStatus, FollowsTheFrontEndsRule) {
    const EndCase& c = GetParam();
    auto r = run(c.script, {std::string("KALVO_FRONTEND=") + c.frontend});
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, EndStatus, ::testing::ValuesIn(end_cases));

}  // namespace
