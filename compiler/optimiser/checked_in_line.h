// The shape of an ordinary word compiled in line by the optimising tier:
// its checks in line, then, where they fail, a call of the word itself
// (which raises the error it raises, or, should the tier's test be
// stricter than the word's, does its work), else the word's work in line.
//
//   checks        jumps to `slow` when the word could fail, else to `fast`
//   slow:  call the word; the frame register loaded again if it was known
//          jmp done
//   fast:  the body
//   done:
#pragma once
#include <cstdint>

#include "compiler/asm/branches.h"

namespace kalvo::optimiser {

// The check of i ... m and of a child's head: the room for one push
// (ESI + 60 above the running thread's stack top, read from its copy in
// kernel/running_thread.h), with EAX alone; the condition `passes` of
// slow_path is then Cond::a.
void check_room_for_push();

class CheckedInLine {
public:
    // Starts the code; frame_known() and index_known() are noted.
    CheckedInLine();
    // A check's jump to the slow path (taken when the word could fail).
    void to_slow(x86::Cond fails);
    // The last check's jump to the fast path (taken when all is well); then
    // the slow path, the call of word.
    void slow_path(x86::Cond passes, uint32_t word);
    // The same with the calls of several words one after the other (a
    // sequence of words made at once); the last is the one noted.
    void slow_path(x86::Cond passes, const uint32_t* words, uint32_t count);
    // After the body: the jumps patched, the frame register's state set
    // (unknown when the body calls), the index register's (kept only when
    // the body keeps EDX), the call noted for `;`.
    void done(bool body_calls = false, bool body_keeps_index = false);
    // Where the slow path's call returns, EBX is loaded again with the cell
    // at this offset from ESI (none when negative): set before slow_path.
    int32_t cell_after = -1;

private:
    uint32_t start;
    bool known;
    bool index;
    x86::Patch slow[4];
    uint32_t slow_count = 0;
    x86::Patch fast;
    uint32_t skip = 0;
    uint32_t word = 0;
};

}  // namespace kalvo::optimiser
