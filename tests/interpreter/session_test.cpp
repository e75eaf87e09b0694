// The interpreter as a user meets it, through the stream front end: lines
// typed as keys, the screen's text on standard output.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "../support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::run_program;

// Runs kalvo on a drive with the given extra files and returns what it
// printed after the banner.
struct Session {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});

    void file(const std::string& name, const std::string& text) {
        std::ofstream(drive + "/" + name, std::ios::binary) << text;
    }
    kalvo::testing::ProgramRun run(const std::string& input, std::vector<std::string> args = {"-m200"}) {
        return run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive}, input);
    }
    std::string after_banner(const std::string& input) {
        std::string out = run(input).output;
        size_t at = out.find(")\n");  // the end of "(Lomem free: n)"
        return at == std::string::npos ? out : out.substr(at + 2);
    }
};

TEST(Session, TheRoadOfATypicalRequest) {
    Session s;
    EXPECT_EQ(s.after_banner(": sq dup * ;\n5 sq .\n"), "\n(0) : sq dup * ; \n(0) 5 sq . 25\n(0) ");
}

TEST(Session, AnUnknownTokenGivesTheExactReport) {
    Session s;
    auto run = s.run("foo\n");
    EXPECT_NE(run.output.find("(0) foo \nStack: empty\nCalls: interpret \nfoo : Word not found and not a number\n"),
              std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1);
}

}  // namespace

namespace {

// Thousands of random lines never end the process: each one works or gives
// an error report and a prompt.
TEST(Session, RandomLinesNeverBreakTheSystem) {
    const char* pieces[] = {
        "dup", "*", ":", ";", "(", ")", "\\", ".", "[", "]", "literal", "exit", "immediate", "words",
        "xwords", "vocs", "current", "forget", "vocabulary", "'", "WordSize", "memfree", "base",
        "?safe", "KalvoVersion", "KalvoDate", "#cmdargs", "cmdargs$", "quit", "compile", "[[", "]]",
        "?compile", "?execute", "kalvo", "graphics", "screen", "0x1F", "'A", "'ABCD", "-7", "123",
        "2147483647", "-2147483648", "x", "sq", "f", "\"", "s\" text\"", "\"load", "?load", "drop",
        "NOSUCHWORD", "90", "C3", "::", ";;", "((", "))", "\t", "   ",
    };
    std::mt19937 rng(20261222);
    std::string input;
    const int lines = 3000;
    for (int n = 0; n < lines; ++n) {
        int tokens = int(rng() % 12);
        for (int t = 0; t < tokens; ++t) {
            if (rng() % 8 == 0) {
                int len = 1 + int(rng() % 6);
                for (int i = 0; i < len; ++i) {
                    char c = char(1 + rng() % 255);
                    if (c == '\n' || c == '\r' || c == 3 || c == 0x1B) c = '?';
                    input += c;
                }
            } else {
                input += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
            }
            input += ' ';
        }
        input += '\n';
    }
    Session s;
    auto run = s.run(input, {"-m2000"});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_GT(run.output.size(), input.size() / 2);
}

}  // namespace
