// The programs as a user starts them: options, the help text, the failure
// report of the memory allocator, the banner and the help file check.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::read_file;
using kalvo::testing::run_program;

// An array and not a pointer, so that sizeof gives the length of the text plus one for its closing
// zero byte. The comparisons below take that one off again.
const char help_tail[] =
    "   Syntax: kalvo [-?] [-mX] [-eX] [-sX] [-tX] [-lX]\n"
    "Arguments: -?   give this help\n"
    "           -mX  (X is a decimal nb), fix the size (in Kb) of memory allocated\n"
    "           -eX  (X is a decimal nb), fix the size (in Kb) of editor buffers\n"
    "           -sX  (X is a decimal nb), fix the size (in Kb) of the scrap\n"
    "           -tX  (X is a decimal nb), fix the size (in Kb) of the trace manager\n"
    "                buffer\n"
    "           -lX  (X is 0 for US, 1 for FR), fix the language (X language !)\n"
    "\n"
    "On-line help for each cold defined word : USE word (example: use swap)\n"
    "Help using the built-in editor (QUILLET): 5 (numeric keyboard)\n";

class HelpText : public ::testing::TestWithParam<std::vector<std::string>> {};

// The output is checked at both ends: rfind with start position 0 can match only at the very
// beginning, and the last characters must equal help_tail. The date here reads 04-18-96, while the
// start-up banner tested further down writes Apr-18-1996.
TEST_P(HelpText, IsPrintedAndTheProgramEnds) {
    auto run = run_program(KALVO_BIN, GetParam());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("\nKALVO v0.49.a 04-18-96", 0), 0u) << run.output;
    // Has to be an ASSERT: with a shorter output the subtraction in the next line would wrap round
    // and substr would throw instead of reporting a failed test.
    ASSERT_GE(run.output.size(), sizeof help_tail - 1);
    EXPECT_EQ(run.output.substr(run.output.size() - (sizeof help_tail - 1)), help_tail);
    EXPECT_EQ(run.output.find("Memory free"), std::string::npos);
}

// A size without digits or with a letter gives the help text, even after a good -m2000. So does
// 123456, while 70000 gets as far as the allocator and its failure report.
INSTANTIATE_TEST_SUITE_P(Options, HelpText, ::testing::Values(
    std::vector<std::string>{"-?"}, std::vector<std::string>{"/?"},
    std::vector<std::string>{"-m123456"}, std::vector<std::string>{"-mx"},
    std::vector<std::string>{"-m"}, std::vector<std::string>{"-m2000", "-e"},
    std::vector<std::string>{"-m2000", "-?"}));

// The parameterized tests are registered as Options/HelpText, so this plain test forms a suite of
// its own and doesn't use the fixture.
TEST(HelpText, TheRuntimeEditionListsWhatItLacks) {
    auto run = run_program(KALVOT_BIN, {"-?"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\nTURNKEY edition (to be used with SAVE.EXE):\n   - no built-in editor (QUILLET)\n"
                              "   - no trace manager\n   - no on-line help (USE)\n   - cross-ref\n"),
              std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("On-line help for each"), std::string::npos);
}

// Returns the first number of the banner, or -1 if the output holds no banner. Callers need a
// check for a positive value, because two runs without a banner would compare as equal.
long memory_free(const std::string& output) {
    std::smatch m;
    std::regex banner("Memory free: ([0-9]+) bytes\n\\(Lomem free: ([0-9]+)\\)\n");
    if (!std::regex_search(output, m, banner)) return -1;
    return std::stol(m[1]);
}

TEST(Banner, ShowsTheFreeMemoryOfTheBlock) {
    auto small = run_program(KALVO_BIN, {"-m200"});
    auto both = run_program(KALVO_BIN, {"-m100", "/m200"});
    auto large = run_program(KALVO_BIN, {"-m2000"});
    EXPECT_EQ(small.status, 0);
    EXPECT_EQ(small.output.rfind("\nKALVO v0.49.a Apr-18-1996\nMemory free: ", 0), 0u) << small.output;
    long free_small = memory_free(small.output);
    ASSERT_GT(free_small, 0);
    // The block less the system's code and the 256 bytes of variables: the
    // figures differ by exactly the difference of the blocks.
    EXPECT_EQ(memory_free(both.output), free_small);
    // Sizes count in units of 1024 bytes: 2000 * 1024 = 2048000 and 200 * 1024 = 204800, so the
    // two runs must differ by 1843200.
    EXPECT_EQ(memory_free(large.output) - free_small, 2048000 - 204800);
    EXPECT_LT(free_small, 204800 - 256);
}

TEST(AllocationFailure, TooLargeABlockIsReportedWithItsMark) {
    // 70000 * 1024 = 71680000, which is 0445C000 in hexadecimal. The free high memory expected
    // below, 03FC0000 or 66846720 bytes, is less than that, so the request can't be met.
    auto run = run_program(KALVO_BIN, {"-m70000"});
    EXPECT_EQ(run.status, 1);
    std::regex report(
        "\nNot hight enought memory.\nAsked is : 0445C000 \n Mark is : 00000015 \n"
        " lo mem free is : [0-9A-F]{8} \n hi mem free is : [0-9A-F]{8} \n");
    EXPECT_TRUE(std::regex_match(run.output, report)) << run.output;
    // The editor buffers were taken from high memory before the block.
    EXPECT_NE(run.output.find("hi mem free is : 03FC0000"), std::string::npos) << run.output;
}

TEST(StartupHelpFile, ItsAbsenceEndsTheDevelopmentEditionOnly) {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/STARTUP.FTH", "KALVO/STARTUPT.FTH"});
    std::string env = "KALVO_DRIVE=" + drive;
    auto dev = run_program(KALVO_BIN, {"-m2000"}, {env});
    // Equality with the whole output also shows that no banner comes before the message.
    EXPECT_EQ(dev.output, "\nFile \\KALVO\\KALVO.HLP not found or invalid.\n");
    EXPECT_EQ(dev.status, 1);
    auto rt = run_program(KALVOT_BIN, {"-m2000"}, {env});
    EXPECT_EQ(rt.status, 0);
    EXPECT_GT(memory_free(rt.output), 0) << rt.output;
}

TEST(StartupHelpFile, AShortIndexIsInvalid) {
    std::string drive = make_drive({"KALVO/KB_US.KKB"});
    {
        std::string hlp = read_file(std::string(KALVO_BUILD_DRIVE) + "/KALVO/KALVO.HLP").substr(0, 1000);
        // The file must be closed before the program starts, since the bytes may sit in the
        // stream's buffer until then.
        FILE* f = fopen((drive + "/KALVO/KALVO.HLP").c_str(), "wb");
        fwrite(hlp.data(), 1, hlp.size(), f);
        fclose(f);
    }
    auto run = run_program(KALVO_BIN, {}, {"KALVO_DRIVE=" + drive});
    EXPECT_EQ(run.output, "\nFile \\KALVO\\KALVO.HLP not found or invalid.\n");
}

TEST(ProgramScreenDump, HoldsTheDisplayedPageAndTheCursor) {
    // A writable array, because mkstemp puts the chosen name over the X characters. Just the name
    // is needed, so the descriptor is closed at once.
    char path[] = "/tmp/kalvo-dump-XXXXXX";
    close(mkstemp(path));
    auto run = run_program(KALVO_BIN, {"-m200"}, {std::string("KALVO_SCREEN_DUMP=") + path});
    std::string dump = read_file(path);
    unlink(path);
    EXPECT_NE(dump.find("KALVO v0.49.a Apr-18-1996" + std::string(80 - 25, ' ') + "\n"), std::string::npos) << dump;
    // After the banner the interpreter waits at its first prompt, "(0) ".
    EXPECT_NE(dump.find("\n(0) " + std::string(76, ' ') + "\n"), std::string::npos) << dump;
    // The 4 fits the prompt: its four characters fill columns 0 to 3 and leave the cursor behind
    // them.
    EXPECT_NE(dump.find("\ncursor 4 5 page 0\n"), std::string::npos) << dump;
}

}  // namespace
