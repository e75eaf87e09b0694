// The Forth transcripts of tests/transcripts, each run through the stream
// front end as a typed session, and the checker that reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/transcript.h"

namespace {

using namespace kalvo::testing;

// Both the directory listing and the reading of a transcript start from this path, so a stem from
// transcript_names leads back to its file.
const std::string transcripts_dir = std::string(KALVO_SOURCE_DIR) + "/tests/transcripts";

// Returns the stems of the .fth files, "loops" for loops.fth. Subdirectories are not searched, and
// a missing directory throws.
std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(transcripts_dir))
        if (entry.path().extension() == ".fth") names.push_back(entry.path().stem().string());
    // directory_iterator gives entries in no specified order; sorting keeps the order of the tests
    // the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, PrintsWhatItsLinesExpect) {
    std::string source = read_file(transcripts_dir + "/" + GetParam() + ".fth");
    std::vector<TranscriptLine> lines = parse_transcript(source);
    // A transcript that parses to nothing would have nothing to check and would pass, so it stops
    // here.
    ASSERT_FALSE(lines.empty());
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    // The program gets the same text that was parsed into lines, so the checker can match each
    // line with its echo in the output.
    ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive}, source);
    for (const std::string& failure : check_transcript(lines, run.output, run.status)) ADD_FAILURE() << failure;
}

// The stem becomes the test's name, and gtest accepts only letters, digits and underscores there,
// so a transcript's file name must keep to these.
INSTANTIATE_TEST_SUITE_P(Files, Transcript, ::testing::ValuesIn(transcript_names()),
                         [](const auto& info) { return info.param; });

// A session as the stream front end prints it, for the checker's own cases.
const char session[] =
    "\nKALVO v0.49.a Apr-18-1996\nMemory free: 100 bytes\n(Lomem free: 2640)\n\n"
    "(0) 5 sq . \\ expect: 25 25\n"
    "(0) nosuch \\ expect error: 20 \nStack: empty\nCalls: interpret \n"
    "nosuch : Word not found and not a number\n"
    "(0) : t \n  1 . ; \n(0) t 1\n(0) ";

TEST(TranscriptChecker, FindsWhatEachLinePrinted) {
    auto lines = parse_transcript("5 sq . \\ expect: 25\nnosuch \\ expect error: 20\n: t\n  1 . ;\nt\n");
    auto printed = split_session(lines, session);
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0].output, "25");
    EXPECT_EQ(printed[2].output, "");  // compile state: no prompt, no output
    EXPECT_EQ(printed[4].output, "1");
    // Status 1 is right here because the session holds an expected error.
    EXPECT_TRUE(check_transcript(lines, session, 1).empty());
}

// The session that typing these lines prints, each line's output given.
std::string session_of(const std::vector<std::pair<std::string, std::string>>& typed) {
    std::string out = "\nKALVO v0.49.a Apr-18-1996\nMemory free: 100 bytes\n(Lomem free: 2640)\n\n";
    // Prompt, echo, a space, then what the line printed: {"5 sq .", "25"} gives "(0) 5 sq . 25".
    for (const auto& [line, printed] : typed) out += "(0) " + line + " " + printed + "\n";
    // The closing prompt stands for the end of input, as in the session above.
    return out + "(0) ";
}

// Each case breaks one thing, and its failure text must turn up among the failures reported.
TEST(TranscriptChecker, ReportsEveryKindOfMismatch) {
    const std::string report = "\nStack: empty\nCalls: interpret \nnosuch : Word not found and not a number";
    struct Case {
        std::string line, printed, extra_source;
        int status;
        const char* failure;
    } cases[] = {
        {"5 sq . \\ expect: 26", "25", "", 0, "expected \"26\", printed \"25\""},
        {"nosuch \\ expect error: 21", report, "", 1, "expected the report of error 21"},
        {"nosuch", report, "", 1, "unexpected error report"},
        {"5 sq . \\ expect: 25", "25", "absent\n", 0, "its echo is missing"},
        {"nosuch \\ expect error: 20", report, "", 0, "exit status 0, expected 1"},
    };
    for (const Case& c : cases) {
        // extra_source reaches the parser but not the session built below, so "absent" is a line
        // that was expected and never echoed.
        auto lines = parse_transcript(c.line + "\n" + c.extra_source);
        auto failures = check_transcript(lines, session_of({{c.line, c.printed}}), c.status);
        // One matching failure is enough; a mismatch may cause others beside it.
        bool found = std::any_of(failures.begin(), failures.end(),
                                 [&](const std::string& f) { return f.find(c.failure) != std::string::npos; });
        EXPECT_TRUE(found) << c.line << " should fail with " << c.failure;
    }
    // And the same lines pass when they print what they expect.
    EXPECT_TRUE(check_transcript(parse_transcript("nosuch \\ expect error: 20\n"),
                                 session_of({{"nosuch \\ expect error: 20", report}}), 1)
                    .empty());
}

}  // namespace
