// The loop-frame register of the optimising tier. Inside a do loop the
// tier keeps the address of the running thread's innermost loop frame in
// ECX, so that i ... m are single loads and the loop's end is in line. The
// register is a cache of the running thread's copy of its innermost frame
// (kernel/running_thread.h), which the loop words keep current: the frame
// in memory stays the only state. The tier
// trusts ECX at HERE only while the code emitted since it last knew ECX is
// its own, which keeps ECX, or straight-line code that it can read and
// that does not write ECX (the default forms of most primitives): a call,
// hex code, anything it cannot read and any branch target make it load the
// address again where it next needs it.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::optimiser {

inline constexpr x86::Reg frame_reg = x86::ecx;
// Inside a loop the index of the innermost frame is cached in EDX as well:
// the loop's end steps it there and stores it into the frame on every
// pass, so the frame stays the state and EDX a copy that i reads.
inline constexpr x86::Reg index_reg = x86::edx;

// Whether ECX holds the innermost frame's address at HERE.
bool frame_known();
// Emits the load of ECX; known after.
void load_frame();
// ECX holds the frame at HERE when it did before the tier's code just
// emitted (which keeps ECX): call with what frame_known() said before it.
void frame_kept(bool was_known);
// Forgets the frame, the index and the room (a branch target, hex code).
void forget_frame();

// Whether EDX holds the innermost frame's index at HERE (the frame known,
// and nothing since written ECX or EDX).
bool index_known();
// Emits mov edx,[ecx+index] (the frame known); known after.
void load_index();
// EDX holds the index at HERE when it did before the tier's code just
// emitted: call with what index_known() said before it.
void index_kept(bool was_known);

// The stack's room for a push, as i ... m and a child's head check it
// (ESI + 60 above the running thread's stack top): whether a check that
// passed since, at an ESI at or below the present one, makes a new one
// needless. Only the checks of i ... m are noted, whose failure raises the
// error: after them the room is there on every path. Only straight-line code that moves ESI by known steps may lie
// between (no call, so no other thread and no other stack top).
bool room_known();
// Whether the room's record follows ESI to HERE, whatever its offset.
bool room_followed();
// A check passed, and ESI has moved by `moved` since (-4 after the push).
void room_checked(int32_t moved);
// Code just before HERE replaced by code that moves ESI the same: the
// room's record holds on when room_followed() said so before.
void room_kept(bool was_followed);
// What frame_known(), index_known() and room_followed() said before code
// the tier emits in place of, or on top of, code that keeps ECX and EDX
// and moves ESI the same: registers_kept() makes it hold at HERE again.
struct HeldRegisters {
    bool frame, index, room;
};
HeldRegisters registers_held();
void registers_kept(HeldRegisters was);
// The push just before HERE was taken back: ESI stands 4 higher than the
// code before said; give what room_followed() and index_known() said
// before the push was taken back.
void push_taken_back(bool was_room_followed, bool was_index_known);

}  // namespace kalvo::optimiser
