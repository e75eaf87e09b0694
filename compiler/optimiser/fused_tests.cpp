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
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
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

}  // namespace

void comparisons_reset() { last = {}; }

// Only a comparison compiled without the safe prefix is noted: fusing one
// that has it would drop the check.
void comparison_emitted(uint32_t start, x86::Cond skip_when_false, bool literal, int32_t value) {
    if (unchecked()) last = {start, code_here_address(), skip_when_false, literal, value};
    else last = {};
}

bool fuse_flag_test(x86::Cond& jump_when_false) {
    using namespace x86;
    if (!tier_active() || !unchecked() || last.end == 0 || last.end != code_here_address() || sys.HexMode)
        return false;
    uint32_t floor = definition_code_start();
    uint32_t barrier = sys.CodeBase + sys.OptBarrier;
    if (barrier > floor) floor = barrier;
    if (last.start < floor) return false;
    retract_code_to(last.start);
    bool known = frame_known();
    lodsd();
    if (last.literal) {
        cmp_imm(eax, last.value);
    } else {
        cmp(dword_at(psp), eax);
        lea(psp, psp, 4);
    }
    frame_kept(known);
    jump_when_false = last.skip_when_false;
    last = {};
    return true;
}

}  // namespace kalvo::optimiser
