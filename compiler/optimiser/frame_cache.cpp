#include "compiler/optimiser/frame_cache.h"

#include "compiler/buffer/code_buffer.h"
#include "compiler/loop_frames.h"
#include "compiler/optimiser/register_use.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

// The HERE at which ECX was last known to hold the frame; 0 for none.
uint32_t known_at = 0;

}  // namespace

// Code emitted since by others is accepted when it cannot have changed
// ECX (compiler/optimiser/register_use.h).
bool frame_known() {
    uint32_t here = code_here_address();
    // Code taken back from before known_at: what follows is new code, to
    // be read from its own start, which is not known.
    if (known_at == 0 || here < known_at) {
        known_at = 0;
        return false;
    }
    if (here != known_at && !code_keeps_ecx(known_at, here)) {
        known_at = 0;
        return false;
    }
    known_at = here;
    return true;
}

// ECX = table + 128 * thread + 16 * depth, as the loop words find it.
void load_frame() {
    namespace layout = thread_control_layout;
    uint32_t table = thread_control_address();
    mov_from_address(frame_reg, KALVO_SYSVAR_ADDR(ActiveThreadNo));
    shl_reg(frame_reg, layout::stride_shift);
    mov_load(x86::eax, frame_reg, int32_t(table + layout::loop_depth));
    shl_reg(x86::eax, layout::frame_shift);
    lea_indexed(frame_reg, frame_reg, x86::eax, int32_t(table));
    known_at = code_here_address();
}

void frame_kept(bool was_known) { known_at = was_known ? code_here_address() : 0; }

void forget_frame() { known_at = 0; }

}  // namespace kalvo::optimiser
