// The command tail as DOS builds it, the option search and the decimal reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/kernel_words.h"
#include "kernel/options.h"
#include "platform/process/process.h"

namespace {

// Makes args the process's command line, with "kalvo" as the program name, which is not part of
// the tail. The pointers in argv lead into args, which ends with this call, so nothing read later
// may depend on them.
void set_command_line(std::vector<std::string> args) {
    args.insert(args.begin(), "kalvo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    kalvo::platform::process_init(int(argv.size()), argv.data());
}

// Built from pointer and length, because the text ends with a carriage return that the length does
// not count.
std::string tail() {
    return std::string(kalvo::platform::command_tail_text(), kalvo::platform::command_tail_length());
}

TEST(CommandTail, IsABlankThenTheArgumentsJoinedBySingleBlanks) {
    set_command_line({"-e64", "prog"});
    EXPECT_EQ(tail(), " -e64 prog");
    EXPECT_EQ(kalvo::platform::command_tail_text()[tail().size()], '\r');
    set_command_line({});
    EXPECT_EQ(tail(), "");
}

// The leading blank counts towards the 126, so 125 of the 200 x's remain and the carriage return
// stands at index 126.
TEST(CommandTail, IsCutBeyond126Characters) {
    set_command_line({std::string(200, 'x')});
    EXPECT_EQ(kalvo::platform::command_tail_length(), 126);
    EXPECT_EQ(tail(), " " + std::string(125, 'x'));
    EXPECT_EQ(kalvo::platform::command_tail_text()[126], '\r');
}

// The program name passed in is just "kalvo", so finding "kalvo_tests" shows that the path does
// not come from it.
TEST(ProgramPath, IsTheRunningExecutable) {
    set_command_line({});
    std::string path = kalvo::platform::program_path();
    EXPECT_NE(path.find("kalvo_tests"), std::string::npos) << path;
}

struct OptionCase {
    std::vector<std::string> args;
    char letter;
    bool found;
    const char* value;
};

class OptionSearch : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionSearch, FindsSlashFormsBeforeDashForms) {
    const OptionCase& c = GetParam();
    set_command_line(c.args);
    // Filled beforehand so that an option without a value, such as "-m", must really write an
    // empty string to pass.
    char value[kalvo::option_value_size] = "unchanged";
    EXPECT_EQ(kalvo::find_option(c.letter, value), c.found);
    if (c.found) {
        EXPECT_STREQ(value, c.value);
    }
}

// The second and third cases give 200 in either order: a slash form wins even when a dash form
// stands before it. "-m" gives the tail " -m", just the 3 characters needed, while "x" gives only
// 2.
INSTANTIATE_TEST_SUITE_P(Cases, OptionSearch, ::testing::Values(
    OptionCase{{"-m2000"}, 'm', true, "2000"},
    OptionCase{{"-m100", "/m200"}, 'm', true, "200"},
    OptionCase{{"/m200", "-m100"}, 'm', true, "200"},
    OptionCase{{"-m"}, 'm', true, ""},
    OptionCase{{"-mx"}, 'm', true, "x"},
    OptionCase{{"prog-m12"}, 'm', true, "12"},      // anywhere, also inside an argument
    OptionCase{{"-M12"}, 'm', false, ""},           // letters are case-sensitive
    OptionCase{{"-e64", "prog"}, 'm', false, ""},
    OptionCase{{"-?"}, '?', true, ""},
    OptionCase{{"/?"}, '?', true, ""},
    OptionCase{{"x"}, 'x', false, ""}               // a tail below 3 characters has no option
));

struct DecimalCase {
    const char* text;
    bool valid;
    uint32_t number;
};

class DecimalReader : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalReader, TakesOneToFiveDigitsOnly) {
    // 777 is no case's expected number, so a reader that reports success without storing anything
    // fails.
    uint32_t n = 777;
    EXPECT_EQ(kalvo::read_decimal_option(GetParam().text, n), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(n, GetParam().number);
    }
}

// The limit is on digits, not on value: "00042" has five and reads as 42, while the six of
// "123456" are refused.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalReader, ::testing::Values(
    DecimalCase{"0", true, 0}, DecimalCase{"2000", true, 2000}, DecimalCase{"99999", true, 99999},
    DecimalCase{"00042", true, 42}, DecimalCase{"", false, 0}, DecimalCase{"123456", false, 0},
    DecimalCase{"x", false, 0}, DecimalCase{"12x", false, 0}, DecimalCase{"-1", false, 0},
    DecimalCase{" 1", false, 0}));

// A tab does not separate arguments, so "prog\targ" is one argument of 8 characters. The result is
// the argument's length, or -1 for an index past the last.
TEST(CommandArguments, SplitAtRunsOfBlanksOnly) {
    set_command_line({"-e64", "prog\targ"});
    EXPECT_EQ(kalvo::command_argument_count(), 2);
    char buf[142];
    EXPECT_EQ(kalvo::command_argument(0, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "-e64");
    EXPECT_EQ(kalvo::command_argument(1, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "prog\targ");
    EXPECT_EQ(kalvo::command_argument(2, buf, sizeof buf), -1);
    set_command_line({});
    EXPECT_EQ(kalvo::command_argument_count(), 0);
}

}  // namespace
