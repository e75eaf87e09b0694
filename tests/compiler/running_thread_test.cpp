// The running thread's copies of its parameter-stack top and innermost loop
// frame: made again from the per-thread tables by C++, on every entry into
// Forth code, and by the reload routine that machine code calls after it
// switched threads itself; the loop words keep them current.
#include <gtest/gtest.h>

#include "compiler/loop_frames.h"
#include "kernel/running_thread.h"
#include "tests/support/compiler_session.h"
#include "tests/support/data_code.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

uint32_t frame_address(uint32_t thread, uint32_t depth) {
    return thread_control_address() + thread * sizeof(ThreadControl) + depth * sizeof(LoopFrame);
}

TEST(RunningThread, ReloadMakesTheCopiesFromTheTables) {
    fresh_boot();
    thread_control[5].loop_depth = 3;
    sys.ActiveThreadNo = 5;
    reload_running_thread();
    EXPECT_EQ(running_thread.param_top, sys.ParamStackTop[5]);
    EXPECT_EQ(running_thread.loop_frame, frame_address(5, 3));
    sys.ActiveThreadNo = 0;
    thread_control[5].loop_depth = 0;
    reload_running_thread();
    EXPECT_EQ(running_thread.param_top, sys.ParamStackTop[0]);
    EXPECT_EQ(running_thread.loop_frame, frame_address(0, 0));
}

// The loop words move the frame with the depth: inside two loops the copy
// is the second frame, after them the block's start again.
TEST(RunningThread, TheLoopWordsKeepTheFrameCurrent) {
    CompilerSession s;
    s.line(": inner 10 0 do 0 when loop ;");
    s.line(": t 2 0 do 3 0 do i j loop loop ;");
    EXPECT_EQ(s.run_word("t"), (Stack{0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1}));
    EXPECT_EQ(running_thread.loop_frame, frame_address(0, 0));
    EXPECT_EQ(thread_control[0].loop_depth, 0u);
    EXPECT_EQ(s.run_word("inner"), Stack{});
    EXPECT_EQ(running_thread.loop_frame, frame_address(0, 0));
}

// Machine code that switches to thread 5 and calls the reload routine finds
// thread 5's frames with i; switched back and reloaded, thread 0's.
uint32_t switching_code() {
    return install_routine([](SystemAsm& a) {
        using namespace Xbyak::util;
        uint32_t reload = system_routines().reload_running_thread;
        uint32_t index_word = find_word("i")->Code - sys.RelocDelta;
        a.push(a.psp);
        a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ParamStackTop) + 5 * 4));
        a.mov(a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)), 5);
        a.call_routine(reload);
        a.call_routine(index_word);
        a.lodsd();
        a.pop(a.psp);
        a.mov(a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)), 0);
        a.call_routine(reload);
        a.push_param(eax);
        a.call_routine(index_word);
        a.ret();
    });
}

TEST(RunningThread, MachineCodeThatSwitchesThreadsReloads) {
    fresh_boot();
    thread_control[5].loop_depth = 1;
    thread_control[5].frames[0] = {0, 100, 77, 1};
    thread_control[0].loop_depth = 2;
    thread_control[0].frames[1] = {0, 100, 12, 1};
    EXPECT_EQ(run_code(switching_code(), {}), (Stack{77, 12}));
    EXPECT_EQ(sys.ActiveThreadNo, 0u);
}

}  // namespace
