// The thread table: starting a thread in the lowest free slot, ending one,
// and stopping every thread but the interpreter's (before each line and
// after an error). Thread 0 is the interpreter's and always lives.
#pragma once
#include <cstdint>

namespace kalvo {

// Starts code in the lowest free slot with a copy of count cells (the cell
// at params[0] becomes the new thread's top, params[count - 1] its deepest),
// its return stack holding only the entry of EndThread, so that the word's
// return ends it. The slot number, or -1 when every slot is taken. The new
// thread first runs when some thread yields to it.
int32_t start_thread(uint32_t code, const int32_t* params, uint32_t count);

// Frees a live slot other than 0: its loop and case nesting go to 0, its
// Auto data records are released, NbThreads counts one less. The thread
// does not run again; when it is the running one, the caller switches away.
void end_thread_slot(uint32_t thread);

// Ends the running thread (not thread 0) and continues the next live one.
[[noreturn]] void end_running_thread();

// Every thread but thread 0 ended as end_thread_slot ends it; thread 0 is
// the running thread.
void stop_other_threads();

}  // namespace kalvo
