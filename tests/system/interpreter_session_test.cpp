// The interpreter as a user meets it, through the stream front end: lines
// typed as keys, the screen's text on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::run_program;

// Runs kalvo on a drive with the given extra files and returns what it
// printed after the banner.
struct Session {
    // A drive for each Session object, because tests below overwrite or delete its scripts and
    // must not disturb one another.
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});

    // The name is relative to the drive's root, so KALVO/STARTUP.FTH replaces that script. Binary
    // mode keeps CR, LF and NUL bytes as given, and the temporary stream is closed when the
    // statement ends, before a later run reads the file.
    void file(const std::string& name, const std::string& text) {
        std::ofstream(drive + "/" + name, std::ios::binary) << text;
    }
    // A second call starts a new process on the same drive: files carry over, the stack and
    // definitions do not.
    kalvo::testing::ProgramRun run(const std::string& input, std::vector<std::string> args = {"-m200"}) {
        return run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive}, input);
    }
    // Drops status and standard error; tests that check those, or text printed before the banner,
    // call run() instead. Without a banner the whole output comes back, so a failed check still
    // shows what was printed.
    std::string after_banner(const std::string& input) {
        std::string out = run(input).output;
        size_t at = out.find(")\n");  // the end of "(Lomem free: n)"
        return at == std::string::npos ? out : out.substr(at + 2);
    }
};

TEST(Session, TheRoadOfATypicalRequest) {
    Session s;
    // The figure in the prompt is the stack depth. The typed line is echoed with a space for its
    // line end, then its output follows; the last prompt is the one at which the input ran out.
    EXPECT_EQ(s.after_banner(": sq dup * ;\n5 sq .\n"), "\n(0) : sq dup * ; \n(0) 5 sq . 25\n(0) ");
}

// The message lines of the reports in an output, in order.
std::vector<std::string> report_lines(const std::string& out, const std::string& prefix) {
    // Matches lines that begin with the prefix. The search goes on from the line feed that ended
    // the last match, since that same byte may open the next one. If the last line has no line
    // feed, end is npos: substr takes the rest and the next find fails, which ends the loop.
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = out.find("\n" + prefix, at)) != std::string::npos) {
        size_t end = out.find('\n', at + 1);
        lines.push_back(out.substr(at + 1, end - at - 1));
        at = end;
    }
    return lines;
}

TEST(Session, AnErrorInANestedFileClosesBothAndNamesTheInnerOne) {
    Session s;
    s.file("OUTER.FTH", "1\r\ns\" INNER\" \"load 2\r\n3\r\n");
    s.file("INNER.FTH", "10 20\r\n30 nosuch 40\r\n50\r\n");
    // Names are given without an extension; the reports show .FTH added.
    std::string out = s.after_banner("s\" OUTER\" \"load\n.S\n");
    // The 2 after \"load is on the stack before INNER's 10: the rest of the loading line runs
    // first, then the nested file. The 30 before nosuch has run too.
    EXPECT_NE(out.find("\nStack: 1 2 10 20 30 \n"), std::string::npos) << out;
    // Columns count from 1: in \"30 nosuch 40\" the bad word starts at column 4.
    EXPECT_NE(out.find("\nFile: INNER.FTH  Line: 2  Col: 4\nnosuch : Word not found and not a number\n"),
              std::string::npos) << out;
    // Both files are closed: the next line comes from the console, whose
    // stack the report emptied, and neither 3 nor 50 ran.
    EXPECT_NE(out.find("(0) .S Stack: empty"), std::string::npos) << out;
}

TEST(Session, ABrokenDefinitionIsGoneWithItsCodeSpace) {
    Session s;
    std::string out = s.after_banner("memfree .\n: broken dup\ndup dup nosuch\nmemfree .\nbroken\n");
    // The prefix is the echoed prompt and command, so the lines compared hold the printed figure.
    // It needs depth 0 both times, which holds the second time because the error report empties
    // the stack.
    auto free_figures = report_lines(out, "(0) memfree . ");
    ASSERT_EQ(free_figures.size(), 2u) << out;
    EXPECT_EQ(free_figures[0], free_figures[1]);
    EXPECT_NE(out.find("\nbroken : Word not found and not a number\n"), std::string::npos) << out;
}

TEST(Session, ALoadFileEndingInsideADefinitionIsError29) {
    Session s;
    s.file("HALF.FTH", "\\ a definition left open\r\n: unfinished dup\r\ndup\r\n");
    std::string out = s.after_banner("s\" HALF\" \"load\nunfinished\n");
    EXPECT_NE(out.find("\nunfinished (line #3) : Still in compile state (missing ;)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nunfinished : Word not found and not a number\n"), std::string::npos) << out;
}

TEST(Session, LoadFileLinesWithoutAnEndOrWithNulsStillEnd) {
    Session s;
    s.file("RAGGED.FTH", std::string("1 2\r\n3 \0 4\r\n5", 15));
    std::string out = s.after_banner("s\" RAGGED\" \"load\n.S\n");
    EXPECT_NE(out.find("Stack: 1 2 3 4 5 "), std::string::npos) << out;
    // 9000 spaces are more than the load buffer's 8447 bytes, so the 7 arrives only after a refill
    // in the middle of a line.
    s.file("LONG.FTH", std::string(9000, ' ') + "7\r\n");
    out = s.after_banner("s\" LONG\" \"load\n.S\n");
    EXPECT_NE(out.find("Stack: 7 "), std::string::npos) << out;
}

// A carriage return that no line feed follows is reported where it stands,
// before its line runs; the file is closed and the session goes on.
TEST(Session, AStrayCarriageReturnIsReportedWithItsPlaceAndTheSessionGoesOn) {
    Session s;
    s.file("BADEND.FTH", "1\r\n2 3\r4\r\n5\r\n");
    auto run = s.run("s\" BADEND\" \"load\n.S\n6 .S\n");
    // \"2 3\" fills columns 1 to 3, so the carriage return is at column 4. The stack holds just
    // the 1 from the first line.
    EXPECT_NE(run.output.find("\nStack: 1 \nCalls: interpret \nFile: BADEND.FTH  Line: 2  Col: 4\nInvalid parameters\n"),
              std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) .S Stack: empty"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 6 .S Stack: 6 "), std::string::npos) << run.output;
}

TEST(Session, AStrayCarriageReturnInTheStartupScriptIsReportedOnce) {
    Session s;
    s.file("KALVO/STARTUP.FTH", "1\n2\r3\n");
    auto run = s.run("7 .S\n");
    std::string report = "File: \\KALVO\\STARTUP.FTH  Line: 2  Col: 2\nInvalid parameters\n";
    size_t at = run.output.find(report);
    ASSERT_NE(at, std::string::npos) << run.output;
    // Searching again from one past the first match proves the report is not repeated.
    EXPECT_EQ(run.output.find(report, at + 1), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(0) 7 .S Stack: 7 "), std::string::npos) << run.output;
}

// Lines ended by a line feed alone, as a Linux user writes them, mixed with
// CR LF lines: each token stays on its own line (a number at the end of a
// line is not read again with the next), and the reports count the lines.
TEST(Session, LinesEndedByALineFeedAloneLoadLikeCrLfLines) {
    Session s;
    s.file("UNIX.FTH", "1 2\n: sq dup * ;\r\n3 sq\n\n4 \\ comment\n( a\ncomment ) 5\n6");
    std::string out = s.after_banner("s\" UNIX\" \"load\n.S\n");
    // Traced: 1 2, then 3 sq gives 9, then 4, whose comment stops at the line feed. The bracketed
    // comment runs over a line end before 5, and 6 ends the file with no line end.
    EXPECT_NE(out.find("(6) .S Stack: 1 2 9 4 5 6 "), std::string::npos) << out;
    s.file("UNIXERR.FTH", "1\n\n2 nosuch\n3\n");
    out = s.after_banner("s\" UNIXERR\" \"load\n");
    EXPECT_NE(out.find("\nFile: UNIXERR.FTH  Line: 3  Col: 3\nnosuch : Word not found and not a number\n"),
              std::string::npos) << out;
}

// Files longer than the load buffer: line feeds alone across the refills,
// and a CR LF whose line feed is the first byte after the buffer's 8447.
TEST(Session, LineFeedLinesAcrossTheRefillsOfTheLoadBuffer) {
    Session s;
    std::string counting = "0\n";
    // A third of the lines end in CR LF, which makes about 21,700 bytes and so several refills. A
    // token lost or read twice at a refill would change the sum of 5000.
    for (int i = 0; i < 5000; ++i) counting += i % 3 ? "1 +\n" : "1 +\r\n";
    s.file("COUNT.FTH", counting);
    std::string out = s.after_banner("s\" COUNT\" \"load\n.S\n");
    EXPECT_NE(out.find("Stack: 5000 "), std::string::npos) << out;
    // 2 + 7998 + 1 bytes of comment line, then 7 and 444 spaces, make 8446 bytes. The CR is thus
    // at index 8446, the last byte of the first fill, and the LF at index 8447.
    std::string split = "\\ " + std::string(7998, 'x') + "\n" + "7" + std::string(444, ' ') + "\r\n8\n";
    // Stops the test if a changed length moves the pair off the buffer's edge, where the load
    // would pass without testing the split.
    ASSERT_EQ(split.substr(8446, 2), "\r\n");
    s.file("SPLIT.FTH", split);
    out = s.after_banner("s\" SPLIT\" \"load\n.S\n");
    EXPECT_NE(out.find("Stack: 7 8 "), std::string::npos) << out;
}

TEST(Session, TheScriptsMayEndTheirLinesWithALineFeedAlone) {
    Session s;
    s.file("KALVO/STARTUP.FTH", "1 2\n3\n");
    s.file("KALVO/SHUTDOWN.FTH", "4\n.S\n");
    auto run = s.run(".S\n(bye)\n");
    // What the startup script leaves on the stack is there at the first prompt, and the shutdown
    // script adds its 4 to it.
    EXPECT_NE(run.output.find("(3) .S Stack: 1 2 3 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Stack: 1 2 3 4 "), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0);
}

TEST(Session, ASixthNestedFileIsRefused) {
    Session s;
    // N1 to N5 load the next file and N6 would push 99. Five files can be open at once, so the
    // request made in N5 fails, and the report names both the asking file and the refused one.
    for (int i = 1; i <= 6; ++i)
        s.file("N" + std::to_string(i) + ".FTH", i < 6 ? "s\" N" + std::to_string(i + 1) + "\" \"load\r\n" : "99\r\n");
    std::string out = s.after_banner("s\" N1\" \"load\n");
    EXPECT_NE(out.find("\nFile: N5.FTH  Line: 1  Col: 7\nN6.FTH : DOS filesystem -> Too many open files\n"),
              std::string::npos) << out;
}

TEST(Session, TokensCommentsAndCharacterValues) {
    Session s;
    std::string out = s.after_banner("'A 'AB 0x1F ( a ( b ) c ) 7 \\ 8\n.S\n)\n");
    // 'AB packs its first letter highest: 65 * 256 + 66 = 16706. Bracketed comments nest; if the
    // first ) closed the outer one, c would be read as an unknown word.
    EXPECT_NE(out.find("Stack: 65 16706 31 7 "), std::string::npos) << out;
    EXPECT_NE(out.find("\nBad right comment sign (lacks left sign: ')')\n"), std::string::npos) << out;
}

TEST(Session, AVocabularyNameSelectsTheSearchOrder) {
    Session s;
    std::string out = s.after_banner("vocabulary mywords mywords current : x 42 ;\nx .S\nkalvo x\n");
    // x is found while mywords is searched. Naming kalvo changes the search at once, within the
    // same line, and x is unknown again.
    EXPECT_NE(out.find("x .S Stack: 42 "), std::string::npos) << out;
    EXPECT_NE(out.find("\nx : Word not found and not a number\n"), std::string::npos) << out;
}

TEST(Session, HeaderCreationRefusals) {
    Session s;
    std::string out = s.after_banner(": dup 1 ;\n5 dup .S\n: 123 ;\n: " + std::string(33, 'n') +
                                     " ;\nforget nosuchword\nforget dup\nforget dup\n");
    // The new dup pushes 1, giving 5 1; the built-in one would give 5 5. Redefinition is therefore
    // allowed by default.
    EXPECT_NE(out.find("Stack: 5 1 "), std::string::npos) << out;
    EXPECT_NE(out.find("\n123 : Cannot redefine a number\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" : Invalid word name\n"), std::string::npos) << out;
    // The first forget dup removes the new dup; the second meets the
    // built-in one.
    EXPECT_NE(out.find("\ndup : This word can't be forgotten\n"), std::string::npos) << out;
    // Forgetting an unknown name gives no report in the usual \"name : message\" form. The echo of
    // the typed line has no colon after the name, so it cannot match.
    EXPECT_EQ(out.find("nosuchword :"), std::string::npos) << out;
}

TEST(Session, RedefiningAVisibleWordIsRefusedWhenRedefinitionsAreOff) {
    Session s;
    std::string out = s.after_banner("?redefinitions false!\n: dup 1 ;\n5 dup .S\n");
    EXPECT_NE(out.find("\ndup : Cannot redefine a word\n"), std::string::npos) << out;
    // 5 5 shows that the built-in dup is still the one in use after the refusal.
    EXPECT_NE(out.find("Stack: 5 5 "), std::string::npos) << out;
}

TEST(Session, ByeRunsTheShutdownScriptWhoseEndEndsTheProgram) {
    Session s;
    s.file("KALVO/SHUTDOWN.FTH", "1 2\r\n.S\r\n");
    auto run = s.run("(bye) 7\n8 .S\n");
    // The rest of the line runs first, then the script's lines; its end
    // ends the program before the next console line.
    EXPECT_NE(run.output.find("Stack: 7 1 2 "), std::string::npos) << run.output;
    // Typed lines are echoed when read, so the missing echo shows that this line was never taken.
    EXPECT_EQ(run.output.find("8 .S"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0);
}

TEST(Session, WithoutAShutdownScriptByeReportsItAndStays) {
    Session s;
    std::remove((s.drive + "/KALVO/SHUTDOWN.FTH").c_str());
    std::string out = s.after_banner("(bye)\n1 .S\n");
    EXPECT_NE(out.find("\\KALVO\\SHUTDOWN.FTH : DOS filesystem -> File not found\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stack: 1 "), std::string::npos) << out;
}

TEST(Session, AnErrorInTheShutdownScriptCancelsTheShutdown) {
    Session s;
    s.file("KALVO/SHUTDOWN.FTH", "nosuch\r\n");
    // Plain bye reaches the shutdown script as well as (bye).
    std::string out = s.after_banner("bye\n3 .S\n");
    EXPECT_NE(out.find("\nnosuch : Word not found and not a number\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stack: 3 "), std::string::npos) << out;
}

TEST(Session, WithoutAStartupScriptTheSystemReportsItOnceThenShowsTheBanner) {
    Session s;
    std::remove((s.drive + "/KALVO/STARTUP.FTH").c_str());
    // Uses run() because the report comes before the banner, where after_banner would cut it off.
    auto run = s.run("nosuch\n");
    std::string missing = "\\KALVO\\STARTUP.FTH : DOS filesystem -> File not found\n";
    size_t at = run.output.find(missing);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(missing, at + 1), std::string::npos) << run.output;
    EXPECT_GT(run.output.find("KALVO v0.49.a Apr-18-1996"), at);
}

TEST(Session, TheRuntimeEditionLacksTheDevelopmentWords) {
    Session s;
    s.file("KALVO/STARTUPT.FTH", "\\ runtime start-up\r\n");
    // Session::run starts KALVO_BIN, so the other program is started directly on the session's
    // drive.
    auto run = run_program(KALVOT_BIN, {"-m200"}, {"KALVO_DRIVE=" + s.drive}, "ed\nuse\nwinf\n: sq dup * ; 6 sq .\n");
    for (const char* word : {"ed", "use", "winf"})
        EXPECT_NE(run.output.find(std::string("\n") + word + " : Word not found and not a number\n"), std::string::npos)
            << word << "\n" << run.output;
    EXPECT_NE(run.output.find("6 sq . 36"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   Turnkey edition (no editor, no on-line help, ...)\n"), std::string::npos) << run.output;
}

TEST(Session, AnUnknownTokenGivesTheExactReport) {
    Session s;
    auto run = s.run("foo\n");
    // A line typed at the console has no File line in its report, unlike an error in a loaded
    // file; the message follows Calls directly.
    EXPECT_NE(run.output.find("(0) foo \nStack: empty\nCalls: interpret \nfoo : Word not found and not a number\n"),
              std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1);
}

}  // namespace

namespace {

// Thousands of random lines never end the process: each one works or gives
// an error report and a prompt.
TEST(Session, RandomLinesNeverBreakTheSystem) {
    // Includes words that open a state without closing it, unbalanced closers and the limits of a
    // signed 32-bit number. bye is absent: it would end the session before the remaining lines.
    const char* pieces[] = {
        "dup", "*", ":", ";", "(", ")", "\\", ".", "[", "]", "literal", "exit", "immediate", "words",
        "xwords", "vocs", "current", "forget", "vocabulary", "'", "WordSize", "memfree", "base",
        "?safe", "KalvoVersion", "KalvoDate", "#cmdargs", "cmdargs$", "quit", "compile", "[[", "]]",
        "?compile", "?execute", "kalvo", "graphics", "screen", "0x1F", "'A", "'ABCD", "-7", "123",
        "2147483647", "-2147483648", "x", "sq", "f", "\"", "s\" text\"", "\"load", "?load", "drop",
        "NOSUCHWORD", "90", "C3", "::", ";;", "((", "))", "\t", "   ",
    };
    // The seed is fixed and the generator's sequence is set by the C++ standard. Taking remainders
    // instead of using a library distribution keeps the lines the same on other standard
    // libraries.
    std::mt19937 rng(20261222);
    std::string input;
    const int lines = 3000;
    for (int n = 0; n < lines; ++n) {
        // From 0 to 11 tokens, so empty lines occur too.
        int tokens = int(rng() % 12);
        for (int t = 0; t < tokens; ++t) {
            if (rng() % 8 == 0) {
                int len = 1 + int(rng() % 6);
                for (int i = 0; i < len; ++i) {
                    char c = char(1 + rng() % 255);
                    // A line end here would split the line, and NUL cannot occur because the range
                    // starts at 1. 3 and 0x1B, the ASCII codes of Ctrl-C and Escape, are replaced
                    // as well.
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
    // Standard error is where the program reports a recovery that kept faulting, so it must stay
    // empty.
    EXPECT_EQ(run.errors, "");
    // The input is echoed, so output of more than half its size shows that the session kept
    // reading instead of stopping early.
    EXPECT_GT(run.output.size(), input.size() / 2);
}

}  // namespace
