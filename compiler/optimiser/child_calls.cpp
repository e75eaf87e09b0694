// Calls of a user's child in the optimising tier. A child's head pushes its
// block's address read through its data record and returns into its tail,
// by a return to another place than the one after its call, which the
// processor mispredicts on every call (compiler/defining_words.h). The tier
// compiles the head's work in line, reading the same record at each call,
// and calls the tail: the run-time part then runs with the same return
// addresses on the stack as after the head, so a report from it names the
// same calls. A run-time part that cannot fail and that reads only the
// stack and the data directory (compiler/optimiser/register_use.h), such as
// an array's index arithmetic, is copied in line instead. When the push
// would leave 16 cells or more, the child itself is called, so that
// whatever the full stack does happens as it would have. A dynamic child's
// head comes and goes with its block, and a dynamic string's head is turned
// to each new record the string grows into: their calls stay.
#include <cstdint>

#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/moves.h"
#include "compiler/asm/arithmetic.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/defining_words.h"
#include "compiler/optimiser/checked_in_line.h"
#include "compiler/optimiser/element_access.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/register_use.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/data_records.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

// The head as emit_child_head writes it, with the record's displacement
// at record_at, then the tail's call and return.
constexpr uint8_t head_pattern[] = {0xE8, 0, 0, 0, 0, 0x83, 0x04, 0x24, 0x10, 0x8B, 0x87};
constexpr uint32_t record_at = 11;
constexpr uint32_t tail_call = child_head_size;
constexpr uint32_t tail_return = tail_call + x86::near_call_size;
static_assert(record_at + 4 + 5 + 1 == child_head_size);
// The longest run-time part copied in line.
constexpr uint32_t max_copied = 48;
constexpr uint8_t lodsd_opcode = 0xAD;

bool is_child_head(uint32_t code, uint32_t& addr_field) {
    for (uint32_t n = 0; n < sizeof head_pattern; ++n)
        if (code_byte(code + n) != head_pattern[n]) return false;
    const uint8_t push_and_return[] = {0x83, 0xEE, 0x04, 0x89, 0x06, 0xC3};
    for (uint32_t n = 0; n < sizeof push_and_return; ++n)
        if (code_byte(code + record_at + 4 + n) != push_and_return[n]) return false;
    uint32_t target;
    if (!x86::is_near_call(code + tail_call, target) || code_byte(code + tail_return) != 0xC3) return false;
    addr_field = code_dword(code + record_at);
    uint32_t record = addr_field - data_record_addr_offset;
    const auto& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + record));
    if (r.Flags & data_flag::dynamic) return false;
    // A dynamic string's word is turned to a new record each time its
    // text outgrows its block: a copy of its head would keep the old one.
    if (r.Size >= sizeof(StringHeader)) {
        const auto& h = *reinterpret_cast<const StringHeader*>(uintptr_t(r.Addr));
        if (h.growth_step != 0 && uint32_t(h.owner) == record) return false;
    }
    return true;
}

}  // namespace

bool child_parts(uint32_t target, uint32_t& addr_field, uint32_t& run_time) {
    if (target < sys.CodeBase || target + tail_return >= code_here_address() || !is_child_head(target, addr_field))
        return false;
    run_time = 0;
    return x86::is_near_call(target + tail_call, run_time);
}

bool inline_child_call(uint32_t target) {
    using namespace x86;
    uint32_t addr_field, run_time;
    if (!child_parts(target, addr_field, run_time)) return false;
    if (inline_element_access(run_time, addr_field)) return true;
    uint32_t copied = copyable_routine_length(run_time, max_copied);
    // A part that only returns (a variable's, a created word's): the
    // head's push is all.
    bool empty = code_byte(run_time) == 0xC3;
    // A part that begins by popping the address (lodsd) and whose rest
    // stays at or above the cells beneath it takes the address in EAX,
    // never pushed.
    uint32_t rest = copied && code_byte(run_time) == lodsd_opcode
                        ? copyable_routine_length(run_time + 1, max_copied) : 0;
    if (rest == 2 && code_byte(run_time + 1) == 0x01 && code_byte(run_time + 2) == 0x06 && unchecked() &&
        take_back_push()) {
        // over flags (a byte array's + after a push of EAX): the address
        // added to EAX, which is pushed then; EAX holds the top cell, as
        // after any push of EAX. Nothing here can fail, so the definition
        // may end with this code instead of the call.
        add_load(eax, ddir, int32_t(addr_field));
        sub(psp, 4);
        mov(dword_at(psp), eax);
        push_made();
        return true;
    }
    if (rest && unchecked()) {
        // Nothing is pushed, so there is no room to check (while ?safe is
        // off: docs/optimiser.md).
        bool known = frame_known();
        uint32_t start = code_here_address();
        mov(eax, dword_at(ddir, int32_t(addr_field)));
        for (uint32_t n = 0; n < rest; ++n) emit_byte(code_byte(run_time + 1 + n));
        frame_kept(known);
        inline_call_made(start, target);
        return true;
    }
    // The head's push, where the room is known (frame_cache.h) with no
    // check; the registers the tier keeps followed through the copied code.
    uint32_t start = code_here_address();
    auto head_and_part = [&] {
        mov(eax, dword_at(ddir, int32_t(addr_field)));
        if (rest) {
            for (uint32_t n = 0; n < rest; ++n) emit_byte(code_byte(run_time + 1 + n));
            return;
        }
        sub(psp, 4);
        mov(dword_at(psp), eax);
        if (copied) {
            for (uint32_t n = 0; n < copied; ++n) emit_byte(code_byte(run_time + n));
        } else if (!empty) {
            call(target + tail_call);
        }
    };
    if (room_known() && (rest || copied || empty)) {
        bool known = frame_known(), index = index_known();
        head_and_part();
        frame_kept(known && code_keeps_ecx(start, code_here_address()));
        index_kept(index && code_keeps_ecx_edx(start, code_here_address()));
        inline_call_made(start, target);
        // No slow path: a later form may take the push back from EAX.
        if (empty) push_made();
        return true;
    }
    CheckedInLine code;
    check_room_for_push();
    code.slow_path(Cond::a, target);
    uint32_t fast = code_here_address();
    head_and_part();
    // No room is noted after the check: where it fails, the child called
    // pushes all the same (its head does not check), and goes on.
    // The slow path returns here (the child called pushes and goes on):
    // the push is not noted, so that no later form takes it back from
    // under the slow path's jump.
    code.done(!rest && !copied && !empty, code_keeps_ecx_edx(fast, code_here_address()));
    return true;
}

}  // namespace kalvo::optimiser
