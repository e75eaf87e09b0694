// The $ words through the interpreter on a booted system, on the empty
// string, on strings at their maximum and on the lengths where a fixed
// destination stops taking text or a dynamic one starts to grow; after
// every line, no byte outside the blocks the strings own has changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/string_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Strings of the cases: e of maximum 0, f and s of maximum 10, d dynamic
// (maximum 4, step 8), k constant "hello", w of maximum 300.
class StringWords : public ::testing::Test {
protected:
    void SetUp() override {
        set_switch(var_redefinitions, true);  // d is made afresh for each case
        for (const char* def : {"0 fstring e", "10 fstring f", "10 fstring s", "4 8 dstring d", "300 fstring w"})
            session.define(def);
        session.define("\" hello\" cstring k");
    }
    StringSession session;
};

// A stack cell that is the body of a named string, as the case expects it.
constexpr int32_t body_of_f = -0x70000001, body_of_s = -0x70000002, body_of_d = -0x70000003,
                  body_of_e = -0x70000004;

struct Case {
    const char* f;     // f's text before the line
    const char* s;     // s's text
    const char* d;     // d's text (at most 4 characters: d has not grown yet)
    const char* line;
    Stack stack;       // what the line leaves
    const char* f_after;
    const char* s_after;
    const char* d_after;
    uint32_t d_max;    // d's maximum afterwards
};

const std::string ten = "0123456789";

TEST_F(StringWords, EveryWordAtTheEdgesOfItsRoom) {
    const Case cases[] = {
        // The length fields.
        {"", "", "", "e $len e $mlen", {0, 0}, "", "", "", 4},
        {"0123456789", "", "", "f $len f $mlen", {10, 10}, "0123456789", "", "", 4},
        {"", "", "abcd", "d $len d $mlen", {4, 4}, "", "", "abcd", 4},
        {"", "", "", "null$ $len null$ $mlen k $len k $mlen", {0, 0, 5, 5}, "", "", "", 4},
        // Case, in place over the length only.
        {"", "", "", "e $uppercase e $lowercase", {}, "", "", "", 4},
        {"abcdefghij", "", "", "f $uppercase", {}, "ABCDEFGHIJ", "", "", 4},
        {"ABCDEFGHIJ", "", "", "f $lowercase", {}, "abcdefghij", "", "", 4},
        // $== and the comparisons.
        {"", "", "", "e null$ $== e f $== e e $<", {-1, -1, 0}, "", "", "", 4},
        {"0123456789", "0123456789", "", "f s $== f s $<= f s $>=", {-1, -1, -1}, "0123456789", "0123456789", "", 4},
        {"0123456789", "012345678", "", "f s $== s f $< f s $> f s $<", {0, -1, -1, 0}, "0123456789", "012345678", "", 4},
        // $!: a fixed destination takes one character less than its maximum.
        {"", "", "", "e f $!", {}, "", "", "", 4},
        {"", "012345678", "", "s f $!", {}, "012345678", "012345678", "", 4},
        {"", "", "", "d f $!", {}, "", "", "", 4},
        // ... a dynamic one grows from the maximum on: ((4 / 8) + 1) x 8 + 16.
        {"", "", "abc", "\" 012\" d $!", {}, "", "", "012", 4},
        {"", "", "", "\" 0123\" d $!", {}, "", "", "0123", 7},
        {"", "", "", "\" 01234567\" d $!", {}, "", "", "01234567", 15},
        {"", "", "", "e d $!", {}, "", "", "", 4},
        // $add and add$, which leave the destination's body.
        {"01234", "5678", "", "s f $add", {body_of_f}, "012345678", "5678", "", 4},
        {"01234", "5678", "", "f s add$", {body_of_f}, "012345678", "5678", "", 4},
        {"", "", "", "e f $add", {body_of_f}, "", "", "", 4},
        {"", "", "abc", "\" d\" d $add", {body_of_d}, "", "", "abcd", 7},
        {"", "", "ab", "d d $add drop d d $add", {body_of_d}, "", "", "abababab", 15},
        // $replace within the text, up to its last character.
        {"abcdef", "XY", "", "s f 4 $replace", {}, "abcdXY", "XY", "", 4},
        {"abcdef", "", "", "s f 6 $replace e e 0 $replace", {}, "abcdef", "", "", 4},
        {"0123456789", "abcdefghij", "", "s f 0 $replace", {}, "abcdefghij", "abcdefghij", "", 4},
        // $find.
        {"", "", "", "e e $find", {body_of_e, 0}, "", "", "", 4},
        {"0123456789", "0123456789", "", "s f $find", {body_of_f, 0}, "0123456789", "0123456789", "", 4},
        {"012345678", "0123456789", "", "s f $find", {body_of_f, -1}, "012345678", "0123456789", "", 4},
        {"0123456789", "89", "", "s f $find", {body_of_f, 8}, "0123456789", "89", "", 4},
        // The copy words take the maximum itself.
        {"", "0123456789", "", "s 0 0 f $CopyToChar", {}, "0123456789", "0123456789", "", 4},
        {"", "0123456789", "", "s 0 10 f $CopyChars", {}, "0123456789", "0123456789", "", 4},
        {"xyz", "0123456789", "", "s 10 5 f $CopyChars", {}, "", "0123456789", "", 4},
        {"xyz", "0123456789", "", "s 3 '7 f $CopyToChar", {}, "3456", "0123456789", "", 4},
        {"", "0123456789", "", "s 0 0 e $CopyChars", {}, "", "0123456789", "", 4},
        {"", "0123456789", "abc", "s 6 4 d $CopyChars", {}, "", "0123456789", "6789", 4},
        {"", "0123456789", "", "s 5 99 d $CopyChars", {}, "", "0123456789", "56789", 7},
        {"", "", "abcd", "d 1 4 d $CopyChars", {}, "", "", "bcd", 4},
        // $convnb at the ends of the text.
        {"", "", "", "e 0 $convnb", {-1}, "", "", "", 4},
        {"0123456789", "", "", "f 10 $convnb f 11 $convnb f 9 $convnb", {-1, -1, 10, 9}, "0123456789", "", "", 4},
        // The searches.
        {"0123456789", "", "", "'9 f 9 $searchchr '9 f 10 $searchchr", {9, -1}, "0123456789", "", "", 4},
        {"0123456789", "", "", "e f 10 $searchstr e e 0 $searchstr", {10, 0}, "0123456789", "", "", 4},
        // $shrink gives a dynamic string the least block of its step.
        {"", "", "", "\" 0123456789\" d $! d $shrink drop d $mlen", {15}, "", "", "0123456789", 15},
        {"", "", "", "\" 0123456789\" d $! \" ab\" d $! d $shrink drop", {}, "", "", "ab", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        session.set_text("f", c.f);
        session.set_text("s", c.s);
        // d back to its first block's size: a new dynamic string each case.
        session.define("4 8 dstring d");
        session.set_text("d", c.d);
        Stack expected = c.stack;
        for (int32_t& v : expected) {
            if (v == body_of_f) v = int32_t(session.body("f"));
            if (v == body_of_s) v = int32_t(session.body("s"));
            if (v == body_of_e) v = int32_t(session.body("e"));
        }
        Stack left = session.run_word_by_word(c.line);
        for (int32_t& v : expected)
            if (v == body_of_d) v = int32_t(session.body("d"));
        EXPECT_EQ(left, expected);
        EXPECT_EQ(session.text("f"), c.f_after);
        EXPECT_EQ(session.text("s"), c.s_after);
        EXPECT_EQ(session.text("d"), c.d_after);
        EXPECT_EQ(session.header("d").max_length, c.d_max);
        EXPECT_EQ(session.text("k"), "hello");
    }
}

// The scratch string holds 255 characters; $copy of a longer text is
// refused in the session's transcript, the longest one fits here.
TEST_F(StringWords, CopyFillsTheScratchStringToItsMaximum) {
    std::string text(255, 'x');
    session.set_text("w", text);
    Stack left = session.run("w $copy");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], int32_t(sys.ScratchString + 16));
    const auto& h = *reinterpret_cast<const StringHeader*>(uintptr_t(sys.ScratchString));
    EXPECT_EQ(h.length, 255u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(uintptr_t(left[0]))), text);
    EXPECT_TRUE(session.intact());
}

}  // namespace
