/*
 * Joins the optimising tier to the compiler through the table of hooks and holds the state its
 * parts share: whether the tier is on, the newest call compiled in line, and the lowest address at
 * which emitted code may still be replaced. While a definition is compiled, the hooks hand its
 * words to the tier's parts, which ask here whether they may act. Records of emitted code are tied
 * to code addresses, so they are dropped when a definition opens and after it has been compiled as
 * a whole.
 */
#include "compiler/optimiser/optimiser.h"

#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/definition_compiler.h"
#include "compiler/optimiser/definition_record.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/tier_hooks.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

bool installed = false;
bool whole_definitions = true;

// The newest call compiled in line, where it starts and ends.
struct InlineCall {
    uint32_t start, end, target;
};
InlineCall last_call = {0, 0, 0};

// A definition that ends with a call compiled in line ends as the default
// code does, with the call that `;` makes its tail jump, so that a report
// from the word called names the same calls. Only where the default code
// makes that jump: not after a branch target (then), whose jumps reach the
// end of the code compiled in line.
void definition_closing() {
    if (whole_definitions && optimiser::tier_active() && optimiser::compile_whole_definition()) {
        optimiser::emitted_code_forgotten();
        return;
    }
    // The record counts only while its end is still HERE; code emitted after the call would be
    // lost with it.
    if (last_call.end == 0 || last_call.end != code_here_address() || !optimiser::tier_active()) return;
    // OptBarrier is an offset from CodeBase, while the record holds absolute addresses.
    if (sys.LastCallTarget != last_call.target || sys.CodeBase + sys.OptBarrier > last_call.start) return;
    retract_code_to(last_call.start);
    x86::call(last_call.target);
    last_call = {0, 0, 0};
}

// Another path can arrive here with other register contents, so what was known of the frame, its
// index, the stack's room and the cached cell no longer holds.
void branch_target() {
    optimiser::forget_frame();
    optimiser::forget_cell();
    optimiser::begin_reached();
}

void definition_opened() {
    optimiser::record_definition_opened();
    optimiser::emitted_code_forgotten();
}

}  // namespace

namespace optimiser {

bool tier_active() {
    return installed && sys.EmitRedirect == 0 && sys.DefWord != 0 && definition_code_start() != 0;
}

bool unchecked() { return !switch_on(var_safe); }

// The higher of the definition's start and the barrier: a barrier left below the start must not
// open earlier code to replacement.
uint32_t code_floor() {
    uint32_t floor = definition_code_start();
    uint32_t barrier = sys.CodeBase + sys.OptBarrier;
    return barrier > floor ? barrier : floor;
}

// `end` is where the caller's record says its code ended, 0 for no record. The bytes must lie
// wholly at or above the floor: with HERE one byte past it, a two-byte pattern fails before any
// byte is read.
bool last_code_is(uint32_t end, const uint8_t* bytes, uint32_t size) {
    uint32_t here = code_here_address();
    if (end == 0 || end != here || here < code_floor() + size) return false;
    for (uint32_t n = 0; n < size; ++n)
        if (code_byte(here - size + n) != bytes[n]) return false;
    return true;
}

// Drops what registers are believed to hold but leaves last_call, which is matched against HERE
// before it is used.
void code_unknown() {
    forget_frame();
    forget_cell();
    top_reset();
}

void inline_call_made(uint32_t start, uint32_t target) { last_call = {start, code_here_address(), target}; }

void emitted_code_forgotten() {
    last_call = {0, 0, 0};
    forget_frame();
    cells_reset();
    loops_reset();
    comparisons_reset();
    swaps_reset();
    pushes_reset();
    top_reset();
}

}  // namespace optimiser

void optimiser_install(bool on) {
    installed = on;
    // Runs for both settings, so that no record made under the previous one survives the switch.
    definition_opened();
    if (!on) {
        tier::hooks = {};
        return;
    }
    // Looks up the run-time words first: call_in_line compares call targets with the addresses
    // stored here.
    optimiser::loops_install();
    optimiser::ordinary_words_install();
    tier::hooks.definition_opened = definition_opened;
    tier::hooks.branch_target = branch_target;
    tier::hooks.hex_code_closed = optimiser::code_unknown;
    tier::hooks.top_two_combined = optimiser::combine_in_cell;
    tier::hooks.top_stored = optimiser::top_stored;
    tier::hooks.cell_loaded = optimiser::cell_loaded;
    tier::hooks.begin_opened = optimiser::begin_opened;
    tier::hooks.jumping_back = optimiser::jumping_back;
    tier::hooks.store_address = optimiser::store_address;
    tier::hooks.stored = optimiser::stored;
    tier::hooks.top_added = optimiser::top_added;
    tier::hooks.top_logic = optimiser::top_logic;
    tier::hooks.swap = optimiser::compile_swap;
    tier::hooks.slash = optimiser::compile_slash;
    tier::hooks.comparison = optimiser::comparison_emitted;
    tier::hooks.copy_pushed = optimiser::copy_pushed;
    tier::hooks.push_taken_back = optimiser::take_back_push;
    tier::hooks.flag_test = optimiser::fuse_flag_test;
    tier::hooks.loop_entered = optimiser::loop_entered;
    tier::hooks.loop_closed = optimiser::loop_closed;
    tier::hooks.call = optimiser::call_in_line;
    tier::hooks.definition_closing = definition_closing;
    optimiser::record_install();
    tier::hooks.word_seen = optimiser::record_word;
    tier::hooks.number_seen = optimiser::record_number;
    tier::hooks.unknown_seen = optimiser::record_unknown;
    tier::hooks.token_done = optimiser::record_token_done;
}

bool optimiser_on() { return installed; }

// Read when a definition closes, so a change made while one is open already applies to it.
void optimiser_whole_definitions(bool on) { whole_definitions = on; }

}  // namespace kalvo
