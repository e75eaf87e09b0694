// Numbers as the user types them, through the program: the interpreter's
// conversion in the current base, its "0x" and character forms, the base
// words in both states, `number`, and the reports of errors 20, 101, 105.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::make_drive;
using kalvo::testing::run_program;

// Each line typed and what followed its echo: the printed text, or the
// error report's last line.
std::vector<std::pair<std::string, std::string>> session(const std::vector<std::string>& lines) {
    // Built once and shared by all sessions of this test program.
    static const std::string drive =
        make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    std::string input;
    for (auto& l : lines) input += l + "\n";
    // Ends the program, so that its output is complete when run_program returns.
    input += "(bye)\n";
    std::string out = run_program(KALVO_BIN, {"-m200"}, {"KALVO_DRIVE=" + drive}, input).output;
    std::vector<std::pair<std::string, std::string>> seen;
    // The search only moves forward, so a line typed twice, or text repeated in earlier output, is
    // matched in order.
    size_t at = 0;
    for (auto& l : lines) {
        std::string echo = ") " + l + " ";
        at = out.find(echo, at);
        // A line without an echo ends the list early; the shorter list then fails the comparison
        // in expect_session.
        if (at == std::string::npos) break;
        at += echo.size();
        // The next prompt starts a row with "(", and what lies before it belongs to this line.
        size_t end = out.find("\n(", at);
        std::string after = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (size_t report = after.rfind('\n'); report != std::string::npos) after = after.substr(report + 1);
        seen.emplace_back(l, after);
        // Stays in front of the prompt, whose ") " is part of the next echo to be found.
        at = end == std::string::npos ? out.size() : end;
    }
    return seen;
}

// All lines run in one program, so the base, the definitions and the stack carry over from one
// line to the next.
void expect_session(const std::vector<std::pair<std::string, std::string>>& expected) {
    std::vector<std::string> lines;
    for (auto& e : expected) lines.push_back(e.first);
    EXPECT_EQ(session(lines), expected);
}

TEST(NumberSession, TheInterpretersNumberForms) {
    // Characters fill the cell from the high end: 'AB is 65 * 256 + 66 = 16706, and a fifth one no
    // longer fits. The sign is read after the prefix, so 0x-1F is -31 while -0x1F is no number.
    // The last line prints from the top of the stack: -7, 65, 31.
    expect_session({
        {"123 . -123 .", "123-123"},
        {"0x1f .", "31"},
        {"10 .", "10"},  // base is still 10
        {"0X1F", "0X1F : Word not found and not a number"},
        {"-0x1F", "-0x1F : Word not found and not a number"},
        {"0x-1F .", "-31"},
        {"0xffffffff .", "-1"},
        {"'A .", "65"},
        {"'AB .", "16706"},
        {"'ABCD .", "1094861636"},
        {"'ABCDE", "'ABCDE : Word not found and not a number"},
        {"12a", "12a : Word not found and not a number"},
        {"+5", "+5 : Word not found and not a number"},
        {"00000000001 .", "1"},
        {"4294967295 .", "-1"},
        {": n 0x1f 'A -7 ; n . . .", "-76531"},
    });
}

TEST(NumberSession, OutOfRangeIsError105NamingTheToken) {
    // The last line shows that the interpreter goes on after the errors, also after one inside a
    // definition.
    expect_session({
        {"10000000000", "10000000000 : Constant integer out of range"},
        {"2147483648", "2147483648 : Constant integer out of range"},
        {"x99999999999", "x99999999999 : Constant integer out of range"},
        {"0x123456789", "0x123456789 : Constant integer out of range"},
        {": t 1 99999999999 ;", "99999999999 : Constant integer out of range"},
        {"7 .", "7"},
    });
}

TEST(NumberSession, HexAndDecimalSwitchTheBaseInBothStatesAndCompileNothing) {
    // hex acts while t is being compiled, otherwise ff would be no number there; decimal has set
    // the base back before t runs, so 255 is printed.
    expect_session({
        {"hex ff . FF . 10 .", "FFFF10"},
        {"decimal 255 .", "255"},
        {": t hex ff decimal ; t .", "255"},
        {": u hex ; ff .", "FF"},
        {"decimal u 255 .", "255"},  // u compiled nothing
        {"hex -1 . -80000000 . decimal", "-1-80000000"},
    });
}

TEST(NumberSession, NumberLeavesTheValueAndTrueOrOnlyFalse) {
    // The flag is on top and printed first: -1 and then 123 give "-1123". A number out of range
    // raises the error instead of leaving false.
    expect_session({
        {"\" 123\" number . .", "-1123"},
        {"\" 12x\" number .", "0"},
        {"\" -\" number .", "0"},
        {"hex \" -ff\" number . . decimal", "-1-FF"},
        {"\" 99999999999\" number", "99999999999 : Constant integer out of range"},
    });
}

TEST(NumberSession, PicturedWordsAndPrinters) {
    expect_session({
        {"5 65 hold", "HOLD must be called inside <# ... #>"},
        {"-5 . -1 U. -1 H. 255 02H. 4096 02H. -1 08H.", "-54294967295FFFFFFFFFF00FFFFFFFF"},
        {"42 5 .R 42 5 .L 123456 3 .R 0 .", "   4242   1234560"},
    });
}

}  // namespace
