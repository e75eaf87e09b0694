// Calls of a small colon definition in the optimising tier. A definition
// whose code up to its return cannot fail and reaches only its own cells
// and the data directory (compiler/optimiser/register_use.h: no call, no
// trap, no check, no division, no push below the cells it was given) is
// copied in line instead of called: nothing in it can make a report, so
// no trace can miss it, and its code, once made, is never changed. Where
// it is the definition's last word, `;` gives the call back for the tail
// jump (optimiser.cpp).
#include <cstdint>

#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/register_use.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

// The longest definition copied in line.
constexpr uint32_t max_copied = 32;

}  // namespace

bool inline_colon_call(uint32_t target) {
    // Only a user's definition compiled before this one.
    if (target < sys.CodeBase || target >= definition_code_start()) return false;
    uint32_t length = copyable_routine_length(target, max_copied);
    if (length == 0) return false;
    bool known = frame_known(), index = index_known();
    uint32_t start = code_here_address();
    for (uint32_t n = 0; n < length; ++n) emit_byte(code_byte(target + n));
    frame_kept(known);
    index_kept(index && code_keeps_ecx_edx(start, code_here_address()));
    inline_call_made(start, target);
    return true;
}

}  // namespace kalvo::optimiser
