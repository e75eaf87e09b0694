// rt_allot tells its two modes apart by the return address just above its
// own on the machine stack, the build part's: the interpreter's return point
// when the interpreter runs the build part to create a child (definition
// mode), else the place after the defining word's call in compiled code,
// where a dword caches the record of an automatic word (automatic mode). A
// dynamic variable that is being allocated always uses definition mode.
#include "data/allot_words.h"

#include "compiler/asm/emitted_code.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/control_support.h"
#include "compiler/defining_words.h"
#include "compiler/definition_state.h"
#include "dictionary/dictionary.h"
#include "data/data_dictionary.h"
#include "kernel/config_block.h"
#include "kernel/ctrl_break.h"
#include "kernel/data_records.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/state_checks.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// allot, wallot, ballot: inside build> ... does>, once.
void compile_allot(const char* run_time) {
    if (!definition_flags.build_seen) raise_error(err_build_missing);
    if (definition_flags.does_seen) raise_error(err_does_twice);
    if (definition_flags.allot_seen) raise_error(err_allot_twice);
    definition_flags.allot_seen = 1;
    compile_call(run_time_word(run_time));
}

void compile_allot_more(const char* run_time) {
    require_compile_state();
    compile_call(run_time_word(run_time));
}

// n units of unit bytes; a negative count or one too large for memory is
// error 43, before anything changes.
uint32_t block_size(int32_t n, uint32_t unit, uint64_t extra) {
    uint64_t size = uint64_t(int64_t(n)) * unit;
    if (n < 0 || int64_t(sys.DataLow) - int64_t(size + extra) < int64_t(sys.CodeBase + sys.CodeHere))
        raise_error(err_allot_failed);
    return uint32_t(size);
}

// The build part's return address, above rt_allot's own on the return stack.
uint32_t& build_part_return() { return *reinterpret_cast<uint32_t*>(uintptr_t(sys.ForthReturnSp + 4)); }

bool called_by_interpreter() { return build_part_return() == relocated(system_routines().forth_return); }

// An automatic word's site in compiled code: a call of a defining word's
// build part, then the dword that caches its record. Anything else (the
// build part reached through execute, say) is no place to write a record
// into.
bool is_automatic_site(uint32_t cache_address) {
    uint32_t user_code = sys.CodeBase + sys.SystemCodeEnd, here = sys.CodeBase + sys.CodeHere;
    uint32_t target;
    if (cache_address < user_code + x86::near_call_size || cache_address > here - cell_size) return false;
    if (!x86::is_near_call(cache_address - x86::near_call_size, target)) return false;
    int32_t word = word_containing(target);
    // An application has no records of its own words: a call into its
    // code is taken for the defining word it was when it was compiled.
    if (word < 0) return turnkey_flag() && target >= user_code && target < here;
    const WordRecord& w = *word_record(uint32_t(word));
    return w.Code == target && (w.Attributes & attr::defining);
}

void rt_allot(uint32_t unit) {
    check_params(1);
    ctrl_break_off();
    bool dynamic = sys.AllocRequest != 0;
    Allotted a{};
    if (dynamic || called_by_interpreter()) {
        // The head's 21 bytes must fit as well, unless they go over the stub.
        uint32_t size = block_size(param(0), unit, sys.EmitRedirect ? 0 : child_head_size);
        a = allot_record(size, dynamic ? BlockKind::dynamic : BlockKind::plain);
        emit_child_head(a.record);
    } else {
        uint32_t cache_address = build_part_return();
        if (!is_automatic_site(cache_address)) raise_error(err_build_allot_does);
        uint32_t& cache = *reinterpret_cast<uint32_t*>(uintptr_t(cache_address));
        uint32_t size = block_size(param(0), unit, 0);
        // A cache whose record went back (after an error, say) starts afresh.
        bool held = cache != uint32_t(-1) && record_held_by(cache, cache_address);
        a = held ? reallot_record(cache, size) : allot_record(size, BlockKind::automatic);
        set_record_cache(a.record, cache_address);
        cache = a.record;
    }
    sys.LastAllotRecord = a.record + data_record_addr_offset;
    param(0) = int32_t(a.address);
    ctrl_break_restore();
}

void rt_allot_more(uint32_t unit) {
    check_params(1);
    if (sys.AllocRequest || sys.LastAllotRecord == uint32_t(-1)) raise_error(err_allotmore);
    ctrl_break_off();
    uint32_t record = sys.LastAllotRecord - data_record_addr_offset;
    if (!is_live_record(record)) raise_error(err_allotmore);
    Allotted grown = grow_record(record, block_size(param(0), unit, 0));
    param(0) = int32_t(grown.address);
    ctrl_break_restore();
}

}  // namespace

void word_allot() { compile_allot("rt_allot"); }
void word_wallot() { compile_allot("rt_wallot"); }
void word_ballot() { compile_allot("rt_ballot"); }
void word_allot_more() { compile_allot_more("rt_AllotMore"); }
void word_wallot_more() { compile_allot_more("rt_WAllotMore"); }
void word_ballot_more() { compile_allot_more("rt_BAllotMore"); }

void word_rt_allot() { rt_allot(4); }
void word_rt_wallot() { rt_allot(2); }
void word_rt_ballot() { rt_allot(1); }
void word_rt_allot_more() { rt_allot_more(4); }
void word_rt_wallot_more() { rt_allot_more(2); }
void word_rt_ballot_more() { rt_allot_more(1); }

}  // namespace kalvo
