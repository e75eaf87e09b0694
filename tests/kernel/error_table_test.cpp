// The error table: its records byte for byte, the messages that are easy to
// get wrong, and the runtime edition's shorter, renumbered table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/error_table.h"

namespace {

using namespace kalvo;

struct Record {
    int number;
    std::string text;
};

// Walks the records from the first, checking that each is a number byte and
// a NUL-terminated text, and that they fill the table exactly.
std::vector<Record> records_of(const ErrorTable& t) {
    std::vector<Record> out;
    uint32_t at = 0;
    while (at < t.size) {
        const char* text = reinterpret_cast<const char*>(t.records + at + 1);
        size_t length = strnlen(text, t.size - at - 1);
        EXPECT_LT(at + 1 + length, t.size) << "a message without its NUL";
        out.push_back({t.records[at], std::string(text, length)});
        at += uint32_t(1 + length + 1);
    }
    EXPECT_EQ(at, t.size);
    return out;
}

TEST(ErrorTable, HoldsErrors1To124InOrderEndingWith124) {
    ErrorTable t = error_table_of(false);
    std::vector<Record> r = records_of(t);
    ASSERT_EQ(r.size(), 124u);
    for (int i = 0; i < 124; ++i) {
        EXPECT_EQ(r[i].number, i + 1);
        EXPECT_FALSE(r[i].text.empty()) << "error " << i + 1;
    }
    EXPECT_EQ(t.last, 124);
    EXPECT_EQ(t.records[0], 1) << "scanned from the first record";
}

struct Sample {
    int number;
    const char* text;
};

// Texts with quotes, backslashes, odd spellings and a trailing blank.
const Sample samples[] = {
    {1, "Ctrl-Break."},
    {2, "Division by zero or quotient too large (not 32-bits)"},
    {7, "Memory exception"},
    {15, "Interrupt D"},
    {16, "Interrupt E"},
    {19, "File '\\KALVO\\KALVO.HLP' not found"},
    {20, "Word not found and not a number"},
    {33, "'COMPILE' can be used only with immediate words"},
    {56, "Automatic word defined but bot used "},
    {57, "Bad right comment sign (lacks left sign: ')')"},
    {58, "End quote lacking (\")"},
    {67, "''MAKE' not called beforehand"},
    {74, "BEGIN...WHILE...REPEAT structure not endded"},
    {87, "QUILLET main file not specified"},
    {97, "Stack -> underflow"},
    {98, "Stack -> overflow"},
    {103, "An integer constant must be compiled before ?ENOUGHT"},
    {110, "Invalid hexadecimal number given in a string (\\xx)"},
    {117, "SAVE.EXE -> Nothing to save !"},
    {124, "Sorry, this function is not yet implemented. Next release..."},
};

TEST(ErrorTable, MessagesAreTheSystemsOwnTexts) {
    for (const Sample& s : samples) EXPECT_STREQ(error_message(s.number), s.text) << "error " << s.number;
}

TEST(ErrorTable, NumbersWithoutARecordHaveNoMessage) {
    for (int n : {0, -1, 125, 200, 255}) EXPECT_STREQ(error_message(n), "") << n;
}

TEST(ErrorTable, TheDevelopmentEditionKeepsItsNumbers) {
    for (int n = 1; n <= 124; ++n) EXPECT_EQ(edition_error_number(n), n);
}

TEST(RuntimeErrorTable, LacksFourMessagesAndNumbersTheRestConsecutively) {
    ErrorTable t = error_table_of(true);
    std::vector<Record> r = records_of(t);
    ASSERT_EQ(r.size(), 120u);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(r[i].number, i + 1);
    EXPECT_EQ(t.last, 120);
    // Each development-edition message is found under its renumbered
    // number, but for the four of the features the runtime leaves out; the
    // message that names the executable names the runtime's.
    ErrorTable dev = error_table_of(false);
    int absent = 0;
    for (int n = 1; n <= 124; ++n) {
        int m = runtime_error_number(n);
        if (m == 0) {
            ++absent;
            continue;
        }
        const char* expected = n == 116 ? "SAVE.EXE -> KALVOT.EXE file not found" : table_message(dev, n);
        EXPECT_STREQ(table_message(t, m), expected) << "error " << n;
    }
    EXPECT_STREQ(table_message(dev, 116), "SAVE.EXE -> KALVO.EXE file not found");
    EXPECT_STREQ(table_message(t, 112), "SAVE.EXE -> KALVOT.EXE file not found");
    EXPECT_EQ(absent, 4);
}

TEST(RuntimeErrorTable, Renumbering) {
    const std::pair<int, int> cases[] = {
        {1, 1},   {20, 20}, {86, 86}, {87, 0},  {88, 87},  {94, 93},  {95, 0},  {96, 0},
        {97, 94}, {98, 95}, {101, 98}, {102, 0}, {103, 99}, {124, 120}, {0, 0}, {125, 0},
    };
    for (auto [kalvo, runtime] : cases) EXPECT_EQ(runtime_error_number(kalvo), runtime) << kalvo;
    ErrorTable t = error_table_of(true);
    EXPECT_STREQ(table_message(t, 94), "Stack -> underflow");
    EXPECT_STREQ(table_message(t, 120), "Sorry, this function is not yet implemented. Next release...");
    EXPECT_STREQ(table_message(t, 121), "");
}

}  // namespace
