/*
 * Starts and ends threads in a fixed table of slots, each with its own stacks. start_thread fills
 * the lowest free slot with the state from which the thread will first resume, and puts
 * EndThread's entry on its return stack, so that a word that simply returns ends its thread.
 * Starting and ending keep sys.ThreadLive and sys.NbThreadsRunning in step and call
 * forget_idle_waits. Slot 0 is never handed out and is the one left live by stop_other_threads.
 */
#include "threads/thread_table.h"

#include <cstring>

#include "compiler/loop_frames.h"
#include "data/data_dictionary.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"
#include "kernel/thread_slots.h"
#include "kernel/thread_switch.h"

namespace kalvo {
namespace {

constexpr uint8_t live = 0xFF;

// The running copy's entry of EndThread.
uint32_t end_thread_entry() {
    // The index is looked up once, but RelocDelta is added at each call.
    static const int index = builtin_index("EndThread");
    return builtin_template_code(index) + sys.RelocDelta;
}

int32_t lowest_free_slot() {
    for (int t = 1; t < max_threads; ++t)
        if (sys.ThreadLive[t] != live) return t;
    return -1;
}

}  // namespace

int32_t start_thread(uint32_t code, const int32_t* params, uint32_t count) {
    if (sys.NbThreadsRunning >= uint32_t(max_threads)) return -1;
    int32_t t = lowest_free_slot();
    if (t < 0) return -1;
    ThreadSlot& slot = thread_slots[t];
    slot.ReturnSp = sys.ReturnStackTop[t] - cell_size;
    *reinterpret_cast<uint32_t*>(uintptr_t(slot.ReturnSp)) = end_thread_entry();
    // The parameters keep their order in memory, params[0] lowest: two of them start 2 * cell_size
    // below the top.
    slot.ParamSp = sys.ParamStackTop[t] - cell_size * count;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(slot.ParamSp)), params, cell_size * count);
    slot.FramePtr = 0;
    slot.Resume = code;
    slot.SystemSp = 0;
    for (int i = 0; i < thread_cached_count; ++i) {
        // A cached global without a fresh function starts at 0.
        auto fresh = thread_cached_globals[i].fresh;
        slot.Cached[i] = fresh ? fresh(uint32_t(t)) : 0;
    }
    // A slot freed by a reset, not by an ending, may hold a thread's leftovers.
    sys.SystemSp[t] = sys.SystemStackTop[t];
    sys.SecondStackPtr[t] = sys.SecondStackTop[t];
    reset_thread_control(uint32_t(t));
    sys.ThreadLive[t] = live;
    ++sys.NbThreadsRunning;
    forget_idle_waits();
    return t;
}

void end_thread_slot(uint32_t thread) {
    sys.ThreadLive[thread] = 0;
    reset_thread_control(thread);
    --sys.NbThreadsRunning;
    release_thread_data(thread);
    forget_idle_waits();
}

void end_running_thread() {
    uint32_t t = sys.ActiveThreadNo;
    end_thread_slot(t);
    continue_after_ended_thread(t);
}

void stop_other_threads() {
    for (uint32_t t = 1; t < uint32_t(max_threads); ++t)
        if (sys.ThreadLive[t] == live) end_thread_slot(t);
    // Set outright, not counted down, so the state is the same whichever thread was running.
    sys.NbThreadsRunning = 1;
    sys.ActiveThreadNo = 0;
    for (int t = 1; t < max_threads; ++t) sys.ThreadLive[t] = 0;
    sys.ThreadLive[0] = live;
}

}  // namespace kalvo
