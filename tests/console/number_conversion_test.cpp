// The number parser and its power tables: digits walked from the right,
// products modulo 2^32, only the additions tested for overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/number_conversion.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;

TEST(PowerTables, EveryBaseRunsToItsLastPowerBelowTwoToThe31AndEndsWithZero) {
    for (uint32_t b = base_min; b <= base_max; ++b) {
        SCOPED_TRACE(b);
        const uint32_t* t = power_table(b);
        uint64_t expected = 1;
        int k = 0;
        for (; t[k]; ++k, expected *= b) ASSERT_EQ(t[k], expected) << "power " << k;
        uint64_t last = expected / b;
        uint64_t limit = uint64_t(1) << 31;
        if (b == 9 || b == 11) {
            // The two tables that go one power past 2^31.
            EXPECT_EQ(last, b == 9 ? 3486784401u : 2357947691u);
        } else {
            EXPECT_LT(last, limit);
            EXPECT_GE(expected, limit);
        }
    }
    EXPECT_EQ(power_table(2)[30], 1u << 30);
    EXPECT_EQ(power_table(36)[5], 60466176u);
    EXPECT_EQ(power_table(36)[6], 0u);
}

TEST(DigitValues, DigitsAndLettersOfBothCasesOnly) {
    EXPECT_EQ(digit_value('0'), 0);
    EXPECT_EQ(digit_value('9'), 9);
    EXPECT_EQ(digit_value('A'), 10);
    EXPECT_EQ(digit_value('z'), 35);
    for (char c : std::string("/:@[`{-+ \x80"))
        EXPECT_EQ(digit_value(c), -1) << int(c);
}

struct Case {
    const char* text;
    uint32_t base;
    std::optional<int32_t> value;  // none: not a number
};

class NumberParsing : public ::testing::TestWithParam<Case> {};

TEST_P(NumberParsing, ValueOrNotANumber) {
    const Case& c = GetParam();
    int32_t value = 0x5A5A5A5A;
    bool ok = convert_number(c.text, c.base, value);
    ASSERT_EQ(ok, c.value.has_value()) << c.text << " in base " << c.base;
    if (ok) EXPECT_EQ(value, *c.value) << c.text << " in base " << c.base;
    else EXPECT_EQ(value, 0x5A5A5A5A) << "a failed conversion leaves the value alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberParsing,
    ::testing::Values(
        Case{"123", 10, 123}, Case{"-123", 10, -123}, Case{"0", 10, 0}, Case{"-0", 10, 0},
        Case{"00000000001", 10, 1},          // leading zeros past the table add nothing
        Case{"2147483647", 10, 2147483647},
        Case{"4294967295", 10, -1},          // products wrap, the last addition does not overflow
        Case{"3000000000", 10, -1294967296},
        Case{"ff", 16, 255}, Case{"FF", 16, 255}, Case{"FFFFFFFF", 16, -1},
        Case{"80000000", 16, INT32_MIN}, Case{"-80000000", 16, INT32_MIN},  // negation keeps it
        Case{"0x1F", 16, std::nullopt},      // the prefix is the interpreter's, not number's
        Case{"101", 2, 5}, Case{"2", 2, std::nullopt},
        Case{"1111111111111111111111111111111", 2, INT32_MAX},
        Case{"zz", 36, 1295}, Case{"ZZ", 36, 1295},
        Case{"10000000000", 9, int32_t(3486784401u)},  // 9^10 is in base 9's table
        Case{"12a", 10, std::nullopt}, Case{"a", 10, std::nullopt}, Case{"-", 10, std::nullopt},
        Case{"", 10, std::nullopt}, Case{"+5", 10, std::nullopt}, Case{"--5", 10, std::nullopt},
        Case{"5-", 10, std::nullopt}, Case{"1 2", 10, std::nullopt},
        // A base outside 2..36 reads nothing.
        Case{"1", 1, std::nullopt}, Case{"0", 0, std::nullopt}, Case{"1", 37, std::nullopt},
        Case{"10", uint32_t(-10), std::nullopt}));

// Error 105 ends in the error routine: each case runs in a booted child and
// reads the report, which names the text shown.
struct OutOfRange {
    const char* text;
    uint32_t base;
    const char* shown;
};

class NumberOutOfRange : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(NumberOutOfRange, IsError105NamingTheToken) {
    const OutOfRange& c = GetParam();
    auto run = kalvo::testing::run_error_child([&] {
        int32_t value;
        convert_number(c.text, c.base, value, c.shown);
    });
    std::string line = std::string(c.shown ? c.shown : c.text) + " : Constant integer out of range";
    EXPECT_NE(run.status, kalvo::testing::body_returned);
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberOutOfRange,
    ::testing::Values(OutOfRange{"10000000000", 10, nullptr},  // a non-zero digit past the powers
                      OutOfRange{"2147483648", 10, nullptr},   // the last addition overflows
                      OutOfRange{"-2147483648", 10, nullptr},  // the sign comes after the sum
                      OutOfRange{"x99999999999", 10, nullptr}, // found before the non-digit in front
                      OutOfRange{"ZZZZZZ", 36, nullptr}, OutOfRange{"1000000", 36, nullptr},
                      OutOfRange{"100000000", 16, nullptr},
                      OutOfRange{"11111111111111111111111111111111", 2, nullptr},  // 2^31 has no power
                      OutOfRange{"123456789", 16, "0x123456789"}));

TEST(NumberOutOfRange, ANonDigitInTheLowDigitsIsNoNumberBeforeAnyOverflow) {
    int32_t value;
    EXPECT_FALSE(convert_number("99999999999x", 10, value));
}

TEST(FormatNumber, SignedInTheBaseAndDecimalForABaseOutOfRange) {
    char out[40];
    struct {
        int32_t n;
        uint32_t base;
        const char* text;
    } cases[] = {{0, 10, "0"}, {-5, 10, "-5"}, {INT32_MIN, 10, "-2147483648"}, {255, 16, "FF"},
                 {-1, 2, "-1"}, {INT32_MIN, 2, "-10000000000000000000000000000000"},
                 {1295, 36, "ZZ"}, {42, 0, "42"}, {42, 99, "42"}};
    for (auto& c : cases) {
        int n = format_number(c.n, c.base, out);
        EXPECT_EQ(std::string(out, size_t(n)), c.text) << c.n << " in base " << c.base;
    }
}

}  // namespace
