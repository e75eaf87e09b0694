// Ctrl-Break: the hold-off counter, when a break is taken at once and when
// it waits, the safe points where a waiting break is taken, and a runaway
// loop of generated code stopped by a break from the host.
#include <gtest/gtest.h>

#include <ucontext.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/config_block.h"
#include "kernel/ctrl_break.h"
#include "kernel/system_code.h"
#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/host_exit.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// The value stored in the break, turnkey and editor flags. BreakPending is compared with exactly
// this byte after break_key_pressed, so the kernel has to store the same value when it notes a
// break.
constexpr uint8_t on = 0xFF;

// Places code that calls the targets in order and then returns, and gives its address. The calls
// are built for next_code_address, so nothing else may be placed between that reading and
// place_code. An empty list gives a lone ret.
uint32_t code_calling(const std::vector<uint32_t>& targets) {
    std::vector<uint8_t> code;
    uint32_t at = next_code_address();
    for (uint32_t t : targets) append_call(code, at, t);
    code.push_back(0xC3);
    return place_code(code);
}

// The machine-code twins of ctrl_break_off and ctrl_break_restore. Both pairs work on the same
// BreakCounter, so the tests below run each situation through both.
uint32_t off_routine() { return relocated(system_routines().ctrl_break_off); }
uint32_t restore_routine() { return relocated(system_routines().ctrl_break_restore); }

class CtrlBreak : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_boot();
        config_block.turnkey = 0;
    }
    // Clears what a test may leave behind. EditorActive is not among it, so each test that sets it
    // has to clear it itself.
    void TearDown() override {
        config_block.turnkey = 0;
        sys.BreakPending = 0;
        sys.BreakCounter = 0;
    }
};

// The third C++ restore finds the counter at 0 and leaves it there. In machine code three holds
// and one restore give 0 + 3 - 1 = 2.
TEST_F(CtrlBreak, TheHoldOffCountsAndNeverGoesBelowZero) {
    ctrl_break_off();
    ctrl_break_off();
    EXPECT_EQ(sys.BreakCounter, 2u);
    ctrl_break_restore();
    EXPECT_EQ(sys.BreakCounter, 1u);
    ctrl_break_restore();
    ctrl_break_restore();
    EXPECT_EQ(sys.BreakCounter, 0u);
    run_forth(code_calling({off_routine(), off_routine(), off_routine(), restore_routine()}));
    EXPECT_EQ(sys.BreakCounter, 2u);
}

// The counter goes 2, 1 in C++, then 2, 1 in machine code. It never reaches 0, so no restore may
// take the break.
TEST_F(CtrlBreak, APendingBreakWaitsWhileAnOuterHoldLasts) {
    ctrl_break_off();
    ctrl_break_off();
    sys.BreakPending = on;
    ctrl_break_restore();
    run_forth(code_calling({off_routine(), restore_routine()}));
    EXPECT_EQ(sys.BreakCounter, 1u);
    EXPECT_EQ(sys.BreakPending, on);
}

// Each restore here brings the counter to 0 with a break pending, which would raise it but for the
// one flag that is set. The break is not dropped either: it is still pending at the end.
TEST_F(CtrlBreak, NeverRaisedInATurnkeyApplicationNorWhileTheEditorRuns) {
    sys.BreakPending = on;
    config_block.turnkey = on;
    ctrl_break_off();
    ctrl_break_restore();
    run_forth(code_calling({off_routine(), restore_routine()}));
    // Cleared so that the second half rests on EditorActive alone.
    config_block.turnkey = 0;
    sys.EditorActive = on;
    ctrl_break_off();
    ctrl_break_restore();
    run_forth(code_calling({off_routine(), restore_routine()}));
    sys.EditorActive = 0;
    EXPECT_EQ(sys.BreakCounter, 0u);
    EXPECT_EQ(sys.BreakPending, on);
}

// stc or clc; CtrlBreak_off; CtrlBreak_restore; push the carry
TEST_F(CtrlBreak, TheRoutinesKeepTheCallersFlags) {
    std::vector<uint8_t> code;
    uint32_t at = next_code_address();
    // One round with the carry set (F9, stc) and one with it clear (F8, clc), so a routine that
    // forces the carry either way fails one of them.
    for (uint8_t set_carry : {uint8_t(0xF9), uint8_t(0xF8)}) {
        code.push_back(set_carry);
        append_call(code, at, off_routine());
        append_call(code, at, restore_routine());
        for (uint8_t b : {0x0F, 0x92, 0xC0, 0x0F, 0xB6, 0xC0, 0x83, 0xEE, 0x04, 0x89, 0x06}) code.push_back(b);
    }
    code.push_back(0xC3);
    set_stack({});
    run_forth(place_code(code));
    ASSERT_EQ(sys.ForthParamSp, sys.ParamStackTop[0] - 8);
    // The stack grows downwards, 4 bytes a cell, so two pushes leave the pointer 8 below the top.
    // cell[0] is the later push (carry clear) and cell[1] the earlier one.
    auto* cell = reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp));
    EXPECT_EQ(cell[1], 1) << "carry set before";
    EXPECT_EQ(cell[0], 0) << "carry clear before";
    EXPECT_EQ(sys.BreakCounter, 0u);
}

// The word's return to generated code is a point where a pending break is taken, but the counter
// of 1 prevents it. The one cell the word pushes shows that it ran to its end.
TEST_F(CtrlBreak, AStubKeepsAPendingBreakWhileItIsHeldOff) {
    sys.BreakCounter = 1;
    sys.BreakPending = on;
    set_stack({});
    run_forth(code_calling({find_word("#cmdargs")->Code}));
    EXPECT_EQ(sys.ForthParamSp, sys.ParamStackTop[0] - 4) << "the word ran and came back";
    EXPECT_EQ(sys.BreakPending, on);
}

// ---- When the break key is taken at once ------------------------------------------

// An interrupt context as the signal handler would give it, for an
// interrupted EIP.
struct FakeInterrupt {
    ucontext_t uc{};
    // Only EIP is filled in; the other registers stay zero. A taken break is seen by reading EIP
    // back from the same context.
    explicit FakeInterrupt(uint32_t eip) { uc.uc_mcontext.gregs[REG_EIP] = greg_t(eip); }
    uint32_t eip() const { return uint32_t(uc.uc_mcontext.gregs[REG_EIP]); }
};

struct BreakCase {
    const char* name;
    // A function, not an address: the cases are built when the tests are registered, before SetUp
    // has booted the system that these addresses belong to.
    uint32_t (*eip)();       // where the break strikes
    void (*situation)();     // what else holds
    bool taken;
};

uint32_t in_generated_code() { return code_calling({}); }
// One byte past the start, so the break strikes inside the routine and not at its entry.
uint32_t in_the_transitions() { return relocated(system_routines().enter_forth) + 1; }
uint32_t in_cxx() { return uint32_t(uintptr_t(&ctrl_break_off)); }
// The first address after the code placed so far, just outside generated code.
uint32_t past_code_here() { return next_code_address(); }
void nothing() {}
void held_off() { sys.BreakCounter = 1; }
void turnkey() { config_block.turnkey = on; }
void editing() { sys.EditorActive = on; }

class BreakKey : public CtrlBreak, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakKey, IsTakenAtOnceOnlyInGeneratedCodeWhenNothingHoldsItOff) {
    const BreakCase& c = GetParam();
    uint32_t eip = c.eip();
    c.situation();
    FakeInterrupt fake(eip);
    platform::IrqContext ctx = platform::IrqContext::from_signal(&fake.uc);
    EXPECT_EQ(break_key_pressed(ctx), c.taken);
    // A break is taken by rewriting the interrupted EIP, so that the return from the signal
    // continues at break_entry. If it is not taken, EIP must be untouched and the break left
    // pending.
    EXPECT_EQ(fake.eip(), c.taken ? relocated(system_routines().break_entry) : eip);
    EXPECT_EQ(sys.BreakPending, c.taken ? 0 : on);
    sys.EditorActive = 0;
}

// Only the first case has nothing against it. Each of the others differs from it in one thing,
// either the flag or counter that holds the break off or the place where it strikes.
INSTANTIATE_TEST_SUITE_P(
    CtrlBreak, BreakKey,
    ::testing::Values(BreakCase{"GeneratedCode", in_generated_code, nothing, true},
                      BreakCase{"HeldOff", in_generated_code, held_off, false},
                      BreakCase{"Turnkey", in_generated_code, turnkey, false},
                      BreakCase{"EditorActive", in_generated_code, editing, false},
                      BreakCase{"Transitions", in_the_transitions, nothing, false},
                      BreakCase{"Cxx", in_cxx, nothing, false},
                      BreakCase{"PastCodeHere", past_code_here, nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing holds the break off here, but a synchronous context is made without a signal's
// registers, so there is no interrupted EIP to redirect.
TEST_F(CtrlBreak, ASynchronousBreakKeyIsOnlyNoted) {
    platform::IrqContext ctx = platform::IrqContext::synchronous();
    EXPECT_FALSE(break_key_pressed(ctx));
    EXPECT_EQ(sys.BreakPending, on);
}

// ---- Where a waiting break is taken ----------------------------------------------

const std::string no_stack_interpreter = "\r\nStack: empty\r\nCalls: interpret \r\n";

// The restore takes the counter from 1 to 0 with a break pending and raises the error, which is
// why this runs in a child. Called from C++, it adds no address to the trace.
TEST(CtrlBreakRaised, WhenTheOutermostHoldEnds) {
    ChildRun run = run_error_child([] {
        ctrl_break_off();
        sys.BreakPending = on;
        ctrl_break_restore();
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "Ctrl-Break.") << run.output;
}

// The caller of CtrlBreak_restore is on the trace.
TEST(CtrlBreakRaised, WhenTheMachineCodeHoldEnds) {
    ChildRun run = run_error_child([] {
        sys.BreakPending = on;
        run_forth(code_calling({off_routine(), restore_routine()}));
    });
    EXPECT_TRUE(std::regex_match(report_of(run),
                                 std::regex("\\r\\nStack: empty\\r\\nCalls: [0-9A-F]{8} interpret \\r\\nCtrl-Break\\.")))
        << run.output;
}

// The counter is 0 here, unlike in the held-off test above. The break comes after the word has
// pushed its result, so the report shows one number on the stack.
TEST(CtrlBreakRaised, WhenACxxWordReturnsToGeneratedCode) {
    ChildRun run = run_error_child([] {
        sys.BreakPending = on;
        set_stack({});
        run_forth(code_calling({find_word("#cmdargs")->Code}));
    });
    EXPECT_TRUE(std::regex_match(
        report_of(run), std::regex("\\r\\nStack: [0-9]+ \\r\\nCalls: [0-9A-F]{8} interpret \\r\\nCtrl-Break\\.")))
        << run.output;
}

// ---- A runaway loop stopped from the host -----------------------------------------

// The break key's press (E0 46) as a keyboard driver passes it on.
void keyboard_irq(platform::IrqContext& ctx) {
    // Kept between calls because each interrupt reads a single byte: E0 comes in one call and 46
    // in the next. A 46 without the prefix is a different key and is ignored.
    static bool prefix = false;
    uint8_t b = platform::kbd_read_data();
    if (b == 0xE0) {
        prefix = true;
    } else {
        if (prefix && b == 0x46) break_key_pressed(ctx);
        prefix = false;
    }
    // End of interrupt to the first interrupt controller; without it no further keyboard interrupt
    // would be delivered. It is reached after a taken break too, since that only changes the saved
    // EIP.
    platform::pic_write(0x20, 0x20);
}

// The break reaches the system either through a bare IRQ 1 handler that
// passes the key on at once, or through the keyboard driver that start-up
// installed.
class RunawayLoop : public ::testing::TestWithParam<bool> {};

TEST_P(RunawayLoop, IsStoppedByABreakFromTheHost) {
    ChildRun run = run_error_child([] {
        if (!GetParam()) platform::irq_set_handler(platform::irq_keyboard, keyboard_irq);
        // The host's keyboard input is stopped first so that the pipe can take its place.
        platform::kbd_host_stop();
        int keys[2];
        if (pipe(keys)) _exit(96);
        platform::kbd_host_start_fd(keys[0], true);
        // Breaks keep coming until one is taken; then the input ends.
        std::thread([write_end = keys[1]] {
            // One break might not be enough: if it strikes before the loop is entered it is only
            // noted, and the loop has no safe point to take it. The limit is 2000 tries 5 ms
            // apart, about 10 seconds.
            for (int i = 0; i < 2000 && !platform::error_was_reported(); ++i) {
                if (write(write_end, "\x03", 1) != 1) break;
                usleep(5000);
            }
            close(write_end);
        }).detach();
        // A jump to itself makes no calls and never returns, so only a break that redirects EIP
        // can end it.
        run_forth(place_code({0xEB, 0xFE}));  // jmp $
    });
    EXPECT_EQ(report_of(run), no_stack_interpreter + "Ctrl-Break.") << run.output;
    EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(CtrlBreakRaised, RunawayLoop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "KeyboardDriver" : "BareHandler"; });

}  // namespace
