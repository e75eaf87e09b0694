#include "compiler/optimiser/frame_cache.h"

#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/loop_frames.h"
#include "compiler/optimiser/register_use.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/running_thread.h"

namespace kalvo::optimiser {
namespace {

// The HERE at which ECX was last known to hold the frame; 0 for none.
uint32_t known_at = 0;
// The HERE at which EDX was last known to hold the frame's index.
uint32_t index_at = 0;
// The HERE at which ESI stood `room_offset` bytes above (or below) an ESI
// at which the room check passed.
uint32_t room_at = 0;
int32_t room_offset = 0;

// Whether what a register held at `at` it still holds at HERE: the code
// emitted since by others is accepted when `keeps` finds that it cannot
// have changed it (compiler/optimiser/register_use.h). Code taken back
// from before `at`: what follows is new code, to be read from its own
// start, which is not known.
bool still_held(uint32_t& at, bool (*keeps)(uint32_t, uint32_t)) {
    uint32_t here = code_here_address();
    if (at == 0 || here < at || (here != at && !keeps(at, here))) {
        at = 0;
        return false;
    }
    at = here;
    return true;
}

}  // namespace

bool frame_known() { return still_held(known_at, code_keeps_ecx); }

// ECX = the running thread's innermost frame, from the copy that the loop
// words keep current (kernel/running_thread.h).
void load_frame() {
    x86::mov(frame_reg, x86::dword_at_address(running_loop_frame_address()));
    known_at = code_here_address();
}

void frame_kept(bool was_known) { known_at = was_known ? code_here_address() : 0; }

void forget_frame() { known_at = index_at = room_at = 0; }

bool index_known() {
    if (frame_known()) return still_held(index_at, code_keeps_ecx_edx);
    index_at = 0;
    return false;
}

void load_index() {
    x86::mov(index_reg, x86::dword_at(frame_reg, int32_t(thread_control_layout::index)));
    index_at = code_here_address();
}

void index_kept(bool was_known) { index_at = was_known ? code_here_address() : 0; }

bool room_followed() {
    uint32_t here = code_here_address();
    int32_t moved = 0;
    if (room_at == 0 || here < room_at || !code_moves_esi_by(room_at, here, moved)) {
        room_at = 0;
        return false;
    }
    room_at = here;
    room_offset += moved;
    return true;
}

bool room_known() { return room_followed() && room_offset >= 0; }

void room_checked(int32_t moved) {
    room_at = code_here_address();
    room_offset = moved;
}

void room_kept(bool was_followed) { room_at = was_followed ? code_here_address() : 0; }

HeldRegisters registers_held() { return {frame_known(), index_known(), room_followed()}; }

void registers_kept(HeldRegisters was) {
    frame_kept(was.frame);
    index_kept(was.index);
    room_kept(was.room);
}

void push_taken_back(bool was_room_followed, bool was_index_known) {
    uint32_t here = code_here_address();
    room_at = was_room_followed ? here : 0;
    room_offset += 4;
    index_at = was_index_known ? here : 0;
}

}  // namespace kalvo::optimiser
