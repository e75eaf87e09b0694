// A comparison fused with the if, while or until that consumes its flag,
// while ?safe is off: instead of making the flag, storing it and popping
// it again, the compare sets the processor's flags and the branch tests
// them. The comparison's code is replaced only when it is the last code
// emitted, inside the definition and at or after OptBarrier (a branch
// target inside it would lose its code): the same conditions under which
// the literal folder takes a push.
//
//   a b <  if   lodsd; cmp [esi],eax; lea esi,[esi+4]; jge near
//   a 5 <  if   lodsd; cmp eax,5; jge near
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

struct Comparison {
    uint32_t start = 0;
    uint32_t end = 0;
    x86::Cond skip_when_false;
    bool literal;
    int32_t value;
};
Comparison last;

// The newest dup compiled without the safe prefix's calls.
struct DupAt {
    uint32_t start = 0, end = 0;
};
DupAt last_dup;

// dup directly before the code from `at` on, after the floor: the copy that
// a fused test consumes at once need not be pushed. (Only the push into the
// guard page of a full stack, which compiled code does not check while
// ?safe is off, is then not made.)
bool dup_before(uint32_t at) {
    return last_dup.end != 0 && last_dup.end == at && last_dup.start >= code_floor();
}

// dup then a one-literal and (and [esi],imm): their length, or 0.
uint32_t dup_and_length(uint32_t here, int32_t& mask) {
    if (last_dup.end == 0 || last_dup.start < code_floor()) return 0;
    uint32_t at = last_dup.end;
    if (here - at == 3 && code_byte(at) == 0x83 && code_byte(at + 1) == 0x26) {
        mask = int8_t(code_byte(at + 2));
    } else if (here - at == 6 && code_byte(at) == 0x81 && code_byte(at + 1) == 0x26) {
        mask = int32_t(code_dword(at + 2));
    } else {
        return 0;
    }
    return here - last_dup.start;
}

}  // namespace

bool dup_is_last_code() { return dup_before(code_here_address()); }

void comparisons_reset() {
    last = {};
    last_dup = {};
}

void copy_pushed(uint32_t start, uint32_t depth) {
    if (unchecked() && depth == 0) last_dup = {start, code_here_address()};
    else last_dup = {};
    push_made();
}

// Only a comparison compiled without the safe prefix is noted: fusing one
// that has it would drop the check.
void comparison_emitted(uint32_t start, x86::Cond skip_when_false, bool literal, int32_t value) {
    if (unchecked()) last = {start, code_here_address(), skip_when_false, literal, value};
    else last = {};
}

// A flag that EAX holds, pushed or stored into the top cell as the last
// code: the push taken back, or the store left out and the cell popped by
// lea (the popped cell is read by nothing); EAX tested.
bool test_flag_in_eax(x86::Cond& jump_when_false) {
    using namespace x86;
    if (!take_back_push()) {
        if (!stored_top_in_eax()) return false;
        HeldRegisters held = registers_held();
        int32_t cell;
        bool cached = cell_cached(cell);
        retract_code_to(code_here_address() - 2);  // mov [esi],eax
        registers_kept(held);
        if (cached && cell > 0) cell_kept(cell);
        else forget_cell();
        lea(psp, psp, 4);
    }
    or_(eax, eax);
    jump_when_false = Cond::e;
    return true;
}

// dup 1 and if: the bits tested in the top cell, which stays.
bool fuse_bit_test(x86::Cond& jump_when_false) {
    using namespace x86;
    int32_t mask;
    uint32_t here = code_here_address();
    if (!dup_and_length(here, mask)) return test_flag_in_eax(jump_when_false);
    retract_code_to(last_dup.start);
    bool known = frame_known();
    tier::load_top();
    test_imm(eax, mask);
    frame_kept(known);
    jump_when_false = Cond::e;
    last_dup = {};
    return true;
}

bool fuse_flag_test(x86::Cond& jump_when_false) {
    using namespace x86;
    if (!tier_active() || !unchecked() || sys.HexMode) return false;
    if (last.end == 0 || last.end != code_here_address()) return fuse_bit_test(jump_when_false);
    uint32_t floor = code_floor();
    if (last.start < floor) return false;
    bool copy = last.literal && dup_before(last.start);
    retract_code_to(copy ? last_dup.start : last.start);
    bool known = frame_known();
    if (copy) {
        // dup 5 < if: the top cell compared where it is.
        tier::load_top();
        alu(Alu::cmp, eax, last.value);
    } else if (last.literal) {
        lodsd();
        alu(Alu::cmp, eax, last.value);
    } else {
        lodsd();
        cmp(dword_at(psp), eax);
        lea(psp, psp, 4);
    }
    frame_kept(known);
    jump_when_false = last.skip_when_false;
    last = {};
    last_dup = {};
    return true;
}

}  // namespace kalvo::optimiser
