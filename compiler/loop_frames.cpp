/*
 * Holds the loop and case depths of the thread slots and clears them by slot number.
 */
#include "compiler/loop_frames.h"

namespace kalvo {

ThreadControl thread_control[max_threads];

void reset_thread_control(uint32_t thread) {
    if (thread >= uint32_t(max_threads)) return;
    // Frames and case values keep their old contents.
    thread_control[thread].loop_depth = 0;
    thread_control[thread].case_depth = 0;
}

void reset_all_thread_control() {
    for (uint32_t t = 0; t < uint32_t(max_threads); ++t) reset_thread_control(t);
}

}  // namespace kalvo
