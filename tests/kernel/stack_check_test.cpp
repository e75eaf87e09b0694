// The parameter-stack checks as generated code calls them, and .S.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kernel/builtin_variables.h"
#include "kernel/system_code.h"
#include "platform/bios/video_bios.h"
#include "tests/support/error_child.h"
#include "tools/stack_display.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// call routine; ret
uint32_t code_calling(uint32_t target) {
    std::vector<uint8_t> code;
    append_call(code, next_code_address(), target);
    code.push_back(0xC3);
    return place_code(code);
}

// The cells 1 to n with n on top, so a report shows both the depth and the order.
std::vector<int32_t> cells(int n) {
    std::vector<int32_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

class StackChecks : public ::testing::Test {
protected:
    void SetUp() override { fresh_boot(); }
};

// Each check n gets exactly n cells, the least it accepts. The pointer must still be 4 * n bytes
// below the top afterwards, so a check neither takes nor leaves a cell.
TEST_F(StackChecks, EnoughCellsPassAndLeaveTheStackAlone) {
    for (int n = 1; n <= 8; ++n) {
        set_stack(cells(n));
        run_forth(code_calling(relocated(system_routines().stack_params[n])));
        EXPECT_EQ(sys.ForthParamSp, sys.ParamStackTop[0] - 4 * n) << n;
    }
}

// The most that passes: 15 cells of 4 bytes, 60 in all. One more is the overflow tested below.
TEST_F(StackChecks, FifteenCellsAreNoOverflow) {
    set_stack(cells(15));
    run_forth(code_calling(relocated(system_routines().stack_overflow)));
    EXPECT_EQ(sys.ForthParamSp, sys.ParamStackTop[0] - 60);
}

// Each case has one cell fewer than its check asks for; stack is the line the report should print
// for that depth.
struct UnderflowCase {
    int check;
    int depth;
    const char* stack;
};

class Underflow : public ::testing::TestWithParam<UnderflowCase> {};

// The check's own return address is discarded: the interpreter called the
// code that called the check, so the trace is the interpreter alone.
TEST_P(Underflow, IsReportedAsIfTheCallerHadFailed) {
    // Run in a child because the error ends the program.
    ChildRun run = run_error_child([] {
        set_stack(cells(GetParam().depth));
        run_forth(code_calling(relocated(system_routines().stack_params[GetParam().check])));
    });
    EXPECT_EQ(report_of(run), std::string("\r\n") + GetParam().stack + "\r\nCalls: interpret \r\nStack -> underflow")
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(StackCheck, Underflow,
                         ::testing::Values(UnderflowCase{1, 0, "Stack: empty"}, UnderflowCase{2, 1, "Stack: 1 "},
                                           UnderflowCase{8, 7, "Stack: 1 2 3 4 5 6 7 "}),
                         [](const auto& info) { return "Check" + std::to_string(info.param.check) + "Params"; });

TEST(StackCheck, APointerAboveTheTopIsAnUnderflow) {
    ChildRun run = run_error_child([] {
        set_stack({});
        // Moves the pointer one cell above the empty stack's position, as if a cell too many had
        // been dropped. The report must call this stack empty, not print what lies above it.
        sys.ForthParamSp += 4;
        run_forth(code_calling(relocated(system_routines().stack_params[1])));
    });
    EXPECT_EQ(report_of(run), "\r\nStack: empty\r\nCalls: interpret \r\nStack -> underflow") << run.output;
}

// The check comes after the push, so the sixteenth cell is already on the stack and the report
// shows it.
TEST(StackCheck, SixteenCellsAreAnOverflow) {
    ChildRun run = run_error_child([] {
        set_stack(cells(16));
        run_forth(code_calling(relocated(system_routines().stack_overflow)));
    });
    EXPECT_EQ(report_of(run),
              "\r\nStack: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 \r\nCalls: interpret \r\nStack -> overflow")
        << run.output;
}

// A variable's push calls the check: its caller (here code in no word) is
// still on the trace.
TEST(StackCheck, AVariablePushedOntoFifteenCells) {
    // The push of base makes the sixteenth cell and its own check then fails. The pushed value and
    // the calling address vary from run to run, so the report is matched by a pattern.
    ChildRun run = run_error_child([] {
        set_stack(cells(15));
        run_forth(code_calling(find_word("base")->Code));
    });
    EXPECT_TRUE(std::regex_match(report_of(run), std::regex("\\r\\nStack: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "
                                                            "[0-9]+ \\r\\nCalls: [0-9A-F]{8} interpret "
                                                            "\\r\\nStack -> overflow")))
        << run.output;
}

// ---- .S ----------------------------------------------------------------------------

std::string printed;
// Collects the screen output in printed; the hook is a plain function, so the text has to live
// outside the fixture.
void capture(uint8_t ch) { printed += char(ch); }

class StackDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_boot();
        printed.clear();
        platform::video_set_hooks(capture, nullptr);
    }
    // Removes the hook so that later tests' output does not go into printed.
    void TearDown() override { platform::video_set_hooks(nullptr, nullptr); }
};

TEST_F(StackDisplay, EmptyStack) {
    set_stack({});
    word_dot_s();
    EXPECT_EQ(printed, "Stack: empty");
}

// Base 16 prints 255 as FF, but -2 keeps its sign and does not appear as FFFFFFFE. The pointer is
// compared because .S must not consume what it shows.
TEST_F(StackDisplay, CellsDeepestFirstInTheCurrentBaseAndUnchanged) {
    variable_cell(var_base) = 16;
    set_stack({1, -2, 255});
    uint32_t before = sys.ForthParamSp;
    word_dot_s();
    EXPECT_EQ(printed, "Stack: 1 -2 FF ");
    EXPECT_EQ(sys.ForthParamSp, before);
}

// The pointer lies 80 bytes below the top, which would mean 20 cells, but the block holds 16 (64
// bytes). Printing must stop at the block's end and not read the 4 cells below it.
TEST_F(StackDisplay, APointerBelowTheBlockShowsTheBlockOnly) {
    set_stack(cells(16));
    uint32_t top = sys.ParamStackTop[0];
    print_stack(top - 80, top);
    EXPECT_EQ(printed, "Stack: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ");
}

}  // namespace
