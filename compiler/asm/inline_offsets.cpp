/*
 * Emits a call and, behind it, a dword offset that is either computed at once or left 0 for
 * patch_offset.
 */
#include "compiler/asm/inline_offsets.h"

#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86 {

uint32_t call_with_offset(uint32_t routine) {
    call(routine);
    uint32_t at = code_here_address();
    emit_dword(0);
    return at;
}

void call_with_offset_to(uint32_t routine, uint32_t target) {
    call(routine);
    // Read before the dword is emitted, so it is the dword's own address.
    emit_dword(target - code_here_address());
}

void patch_offset(uint32_t offset_address, uint32_t target) { rewrite_code_dword(offset_address, target - offset_address); }

}  // namespace kalvo::x86
