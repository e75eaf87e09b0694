// Number output through the words of the table: the printers in every base
// and width, the pictured-output words and the string that #> hands out,
// and the errors of the words outside <# ... #>.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/number_conversion.h"
#include "console/pictured_output.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/string_check.h"
#include "platform/bios/video_bios.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using kalvo::testing::body_returned;
using kalvo::testing::ChildRun;
using kalvo::testing::fresh_boot;
using Stack = std::vector<int32_t>;

// A booted child with no conversion open, as after the interpreter's
// restart (a forked child inherits the buffer's state from the tests before).
ChildRun run_error_child(const std::function<void()>& body) {
    return kalvo::testing::run_error_child([&] {
        reset_pictured_output();
        body();
    });
}

std::string printed;
// Appends without ever clearing, so a test must empty `printed` before each output that it wants
// to compare on its own.
void capture(uint8_t ch) { printed += char(ch); }

// Runs a word of the table on a stack (deepest first) and returns the stack
// it leaves; what it printed is in `printed`.
Stack run(const char* word, const Stack& input = {}) { return kalvo::testing::run_word(word, input); }

// A cell holds a 32-bit address. The step through uint32_t keeps an address with its top bit set
// from being sign-extended when uintptr_t is wider.
const char* text_at(int32_t body) { return reinterpret_cast<const char*>(uintptr_t(uint32_t(body))); }
const StringHeader& header_of(int32_t body) {
    // The header lies directly in front of the text, so the address of the first character leads
    // back to it.
    return *reinterpret_cast<const StringHeader*>(uintptr_t(uint32_t(body)) - sizeof(StringHeader));
}

// A string in the program's data, where the system's own strings live.
struct TestString {
    // The header has to stay in front of the characters with no gap, because header_of and the
    // string words find it by stepping back from the body.
    StringHeader header;
    char body[16];
};
// Length 3 and maximum 15: the sixteenth byte of the body is kept for the closing NUL.
TestString abc = {{3, 15, -1, 0, 0}, "abc"};
// The length of 5 counts the NUL in the middle, so the whole body is used although a C string
// would end after "ab".
TestString with_nul = {{5, 15, -1, 0, 0}, {'a', 'b', 0, 'c', 'd', 0}};
TestString unsound = {{9, 3, -1, 0, 0}, "abc"};  // longer than its maximum
// Keeps the low 32 bits only; text_at gets the same address back just for objects that lie below 4
// GiB.
int32_t body_of(TestString& s) { return int32_t(uintptr_t(s.body)); }

class NumberOutput : public ::testing::Test {
protected:
    // The hook goes in last, after the boot and the clearing, so that `printed` starts empty and
    // receives only what the test itself prints.
    void SetUp() override {
        fresh_boot();
        reset_pictured_output();
        printed.clear();
        platform::video_set_hooks(capture, nullptr);
    }
    void TearDown() override { platform::video_set_hooks(nullptr, nullptr); }

    // A reference to the cell itself: assigning to it changes the base that the words read, as a
    // program storing into the variable would.
    static int32_t& base() { return variable_cell(var_base); }

    // <# ... #> one word after the other, each on the stack the one before
    // left; the text of the string at the end.
    static std::string convert(int32_t n, const std::vector<std::pair<const char*, Stack>>& steps) {
        // The extra operands go on top of what the previous word left. For 7 with "#S" and then
        // "hold" with 'x', <# leaves {7}, #S leaves {0}, the character makes it {0, 'x'}, hold
        // takes it off again, and #> turns the last cell into the address of "x7".
        Stack s = run("<#", {n});
        for (auto& [word, extra] : steps) {
            s.insert(s.end(), extra.begin(), extra.end());
            s = run(word, s);
        }
        s = run("#>", s);
        EXPECT_EQ(s.size(), 1u);
        // EXPECT does not stop the test, so an empty stack has to be caught here before s[0] is
        // read.
        return s.empty() ? "" : text_at(s[0]);
    }
};

struct Print {
    const char* word;
    Stack stack;
    int32_t base;
    const char* text;
};

TEST_F(NumberOutput, PrintersInEveryBaseAndWidth) {
    // For .R and .L the number is deeper and the width on top: {42, 5} gives three blanks and two
    // digits. A width that is too small, zero or negative adds no blanks and cuts nothing. The H.
    // family ignores the base, so 255 prints as FF even in base 2, and its fixed widths show the
    // low digits only: 0x12345 through 04H. is 2345.
    const Print cases[] = {
        {".", {-5}, 10, "-5"},
        {".", {0}, 10, "0"},
        {".", {2147483647}, 10, "2147483647"},
        {".", {INT32_MIN}, 10, "-2147483648"},
        {".", {255}, 16, "FF"},
        {".", {-255}, 16, "-FF"},
        {".", {5}, 2, "101"},
        {".", {INT32_MIN}, 2, "-10000000000000000000000000000000"},
        {".", {1295}, 36, "ZZ"},
        {".", {-36}, 36, "-10"},
        {".", {80}, 9, "88"},
        {"U.", {-1}, 10, "4294967295"},
        {"U.", {-1}, 2, "11111111111111111111111111111111"},
        {"U.", {-1}, 36, "1Z141Z3"},
        {"U.", {0}, 10, "0"},
        {"H.", {-1}, 10, "FFFFFFFF"},
        {"H.", {0}, 10, "0"},
        {"H.", {255}, 2, "FF"},
        {"02H.", {255}, 10, "FF"},
        {"02H.", {4096}, 10, "00"},  // higher digits are not shown
        {"02H.", {10}, 10, "0A"},
        {"04H.", {0x12345}, 10, "2345"},
        {"04H.", {5}, 10, "0005"},
        {"08H.", {-1}, 10, "FFFFFFFF"},
        {"08H.", {0x1A}, 10, "0000001A"},
        {".R", {42, 5}, 10, "   42"},
        {".R", {-42, 6}, 10, "   -42"},
        {".R", {123456, 3}, 10, "123456"},
        {".R", {42, 0}, 10, "42"},
        {".R", {42, -3}, 10, "42"},
        {".R", {255, 4}, 16, "  FF"},
        {".L", {42, 5}, 10, "42   "},
        {".L", {-1, 4}, 10, "-1  "},
        {".L", {123456, 3}, 10, "123456"},
    };
    for (const Print& c : cases) {
        base() = c.base;
        printed.clear();
        Stack left = run(c.word, c.stack);
        EXPECT_EQ(printed, c.text) << c.word << " in base " << c.base;
        EXPECT_TRUE(left.empty()) << c.word;
        // The hexadecimal printers run here with base 10 and base 2, so one that switched the base
        // and did not put it back would be caught.
        EXPECT_EQ(base(), c.base) << c.word << " leaves base as it was";
    }
}

TEST_F(NumberOutput, WhatDotPrintsInEachBaseReadsBackAsTheSameNumber) {
    // INT32_MIN is left out because the parser applies the sign after the sum: 2147483648 in base
    // 10 already overflows and ends in error 105. 35 and 36 are the last one-digit and the first
    // two-digit number of base 36.
    const int32_t values[] = {0, 1, -1, 7, 35, 36, -1000, 123456789, -987654321, 2147483647, -2147483647};
    for (int32_t b = 2; b <= 36; ++b) {
        base() = b;
        for (int32_t v : values) {
            printed.clear();
            run(".", {v});
            int32_t back = 0;
            // ASSERT, because a failed conversion leaves `back` at 0, which would even pass as
            // correct for the value 0.
            ASSERT_TRUE(convert_number(printed.c_str(), uint32_t(b), back)) << printed << " in base " << b;
            EXPECT_EQ(back, v) << printed << " in base " << b;
            // The searched set ends in a blank: the digits must be upper case and no blank may
            // follow the number.
            EXPECT_EQ(printed.find_first_of("abcdefghijklmnopqrstuvwxyz "), std::string::npos) << printed;
        }
    }
}

TEST_F(NumberOutput, ThePicturedWordsBuildTheTextFromTheRight) {
    EXPECT_EQ(convert(-123, {{"#S", {}}}), "-123");
    EXPECT_EQ(convert(-123, {{"#", {}}}), "3");  // the digit of the remainder's magnitude
    // The division truncates towards zero: -123 leaves -12 and the digit 3. The conversion can
    // stay open, since the next <# restarts the buffer.
    EXPECT_EQ(run("#", run("<#", {-123})), Stack{-12});
    EXPECT_EQ(convert(7, {{"#S", {}}, {"hold", {'x'}}}), "x7");
    // After # the cell on the stack is 0, so the minus cannot come from there; the sign of the
    // number has to be remembered from before.
    EXPECT_EQ(convert(-7, {{"#", {}}, {"sign", {}}}), "-7");
    EXPECT_EQ(convert(7, {{"#", {}}, {"sign", {}}}), "7");
    EXPECT_EQ(convert(-1, {{"U#S", {}}}), "4294967295");  // no sign
    // Unsigned division: 4294967295 / 10 is 429496729, where a signed one would leave 0.
    EXPECT_EQ(run("U#", run("<#", {-1})), Stack{429496729});
    // The first #? still has a digit to give, 5, and leaves 0. From then on each call places its
    // own character instead, '0' and then '*'.
    EXPECT_EQ(convert(5, {{"#?", {'0'}}, {"#?", {'0'}}, {"#?", {'*'}}}), "*05");
    EXPECT_EQ(convert(0, {{"#S", {}}}), "0");  // at least one digit
    EXPECT_EQ(convert(5, {{"#", {}}, {"hold$", {body_of(abc)}}}), "abc5");
    // Only the characters after the string's last NUL are held.
    EXPECT_EQ(convert(5, {{"#", {}}, {"hold$", {body_of(with_nul)}}}), "cd5");
    base() = 16;
    EXPECT_EQ(text_at(run("<#S>", {INT32_MIN})[0]), std::string("-80000000"));
    EXPECT_EQ(text_at(run("<#S>", {-1})[0]), std::string("-1"));
}

TEST_F(NumberOutput, HashGreaterGivesAFixedStringWithItsHeaderInTheBuffer) {
    int32_t body = run("<#S>", {-42})[0];
    EXPECT_STREQ(text_at(body), "-42");
    const StringHeader& h = header_of(body);
    EXPECT_EQ(h.length, 3u);
    EXPECT_EQ(h.max_length, 4u);
    EXPECT_EQ(h.owner, -1);
    EXPECT_EQ(h.growth_step, 0u);
    EXPECT_EQ(text_at(body)[3], 0);
    // A string that the string words accept.
    ChildRun child = kalvo::testing::run_in_child([&] { check_string(uint32_t(body)); });
    // The child is a plain fork, so `body` still points at the text built above. body_returned
    // means that check_string came back instead of raising an error.
    EXPECT_EQ(child.status, body_returned) << child.output;
}

TEST_F(NumberOutput, HashLessRepairsABaseOutsideTwoToThirtySix) {
    for (int32_t bad : {1, 40, 0, -16}) {
        base() = bad;
        EXPECT_EQ(run("<#", {5}), Stack{5});
        EXPECT_EQ(base(), 10) << bad;
        // Closes the conversion again, so that each bad base starts with none open.
        run("#>", {0});
    }
}

TEST_F(NumberOutput, ASecondHashLessRestartsTheBufferAndHashGreaterNeverGoesBelowNone) {
    EXPECT_EQ(convert(1, {{"#", {}}, {"<#", {}}, {"hold", {'y'}}}), "y");
    // Two <# and one #>: the words are still allowed.
    auto still_open = run_error_child([] {
        // The open conversions are counted: two <# and one #> leave one, which is enough for hold.
        run("<#", {0});
        run("<#", {0});
        run("#>", {0});
        run("hold", {0, 'z'});
    });
    EXPECT_EQ(still_open.status, body_returned) << still_open.output;
    // A #> with none open does not open one.
    auto none_open = run_error_child([] {
        // If this #> took the count below none, a plain test for non-zero would let the hold
        // through.
        run("#>", {0});
        run("hold", {0, 'z'});
    });
    EXPECT_NE(none_open.output.find("HOLD must be called inside <# ... #>"), std::string::npos) << none_open.output;
}

TEST_F(NumberOutput, OneHundredAndTwentyEightCharactersFitAndTheNextIsRefused) {
    Stack s = run("<#", {0});
    // Text grows to the left, so the first character, 'a', ends at index 127 and the last, 'a' +
    // 23 = 'x', at index 0.
    for (int i = 0; i < 128; ++i) s = run("hold", {0, 'a' + i % 26});
    int32_t body = run("#>", s)[0];
    EXPECT_EQ(std::strlen(text_at(body)), 128u);
    EXPECT_EQ(header_of(body).length, 128u);
    EXPECT_EQ(text_at(body)[0], 'a' + 127 % 26);  // the last one held
    EXPECT_EQ(text_at(body)[127], 'a');
    auto full = run_error_child([] {
        run("<#", {0});
        for (int i = 0; i < 129; ++i) run("hold", {0, 'x'});
    });
    EXPECT_NE(full.output.find("String overflow"), std::string::npos) << full.output;
}

// Each word runs with nothing open: error 101, whatever its operands.
struct Outside {
    const char* word;
    Stack stack;
};

TEST(NumberOutputErrors, TheWordsOutsideHashLessAreError101) {
    // #? runs with 5 and with 0 to cover both its digit and its fill character. hold$ gets 0 as
    // its string and still reports error 101, so the open conversion is tested before the string
    // is looked at.
    const Outside cases[] = {{"#", {5}},        {"U#", {5}},  {"#?", {5, '0'}}, {"#?", {0, '0'}},
                             {"hold", {5, 'x'}}, {"hold$", {5, 0}}, {"sign", {-5}},  {"#S", {5}},
                             {"U#S", {5}}};
    for (const Outside& c : cases) {
        auto child = run_error_child([&] { run(c.word, c.stack); });
        EXPECT_NE(child.status, body_returned) << c.word;
        EXPECT_NE(child.output.find("\r\nHOLD must be called inside <# ... #>"), std::string::npos)
            << c.word << ":\n" << child.output;
    }
}

TEST(NumberOutputErrors, TheInterpretersRestartClosesTheConversion) {
    auto child = run_error_child([] {
        run("<#", {5});
        reset_pictured_output();
        run("hold", {5, 'x'});
    });
    EXPECT_NE(child.output.find("HOLD must be called inside <# ... #>"), std::string::npos) << child.output;
}

TEST(NumberOutputErrors, MissingOperandsAndANonString) {
    // Nothing is open here either, yet #, #? and hold report the underflow and not error 101: the
    // stack is checked first.
    const Outside underflow[] = {{"<#", {}}, {"#", {}}, {"#?", {0}}, {"hold", {0}}, {"#>", {}},
                                 {".", {}},  {".R", {5}}, {".L", {5}}, {"02H.", {}}, {"number", {}}};
    for (const Outside& c : underflow) {
        auto child = run_error_child([&] { run(c.word, c.stack); });
        EXPECT_NE(child.output.find("Stack -> underflow"), std::string::npos) << c.word << ":\n" << child.output;
    }
    auto not_string = run_error_child([] {
        // The conversion must be open, or error 101 would come before the string's header is
        // checked.
        run("<#", {5});
        run("hold$", {5, body_of(unsound)});
    });
    EXPECT_NE(not_string.output.find("Not a string (invalid string header)"), std::string::npos)
        << not_string.output;
}

}  // namespace
