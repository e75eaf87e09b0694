// The error report as a user sees it: the program in stream mode, a line
// typed at the console, the report and the next prompt.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::run_program;

TEST(ErrorProgram, AnUnknownTokenIsReportedAndTheNextLineIsRead) {
    auto run = run_program(KALVO_BIN, {"-m2000"}, {}, "foo\nbar\n");
    EXPECT_NE(run.output.find("foo \nStack: empty\nCalls: interpret \nfoo : Word not found and not a number\n"
                              "(0) bar \nStack: empty\nCalls: interpret \nbar : Word not found and not a number\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 1) << "an error was reported during the run";
}

}  // namespace
