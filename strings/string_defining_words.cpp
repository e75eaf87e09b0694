#include "strings/string_defining_words.h"

#include <cstring>

#include "data/builtin_defining_words.h"
#include "dictionary/builtin_words.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "strings/string_store.h"

namespace kalvo {
namespace {

constexpr uint32_t header_size = sizeof(StringHeader);  // a child pushes the body, after it
constexpr uint32_t block_overhead = header_size + 1;
constexpr uint32_t max_growth_step = 0xFFFF;  // the header's 16-bit field

// A count from the stack that a string can hold: 0 .. 4 MB, else 111.
uint32_t string_size(int32_t n) {
    if (n < 0 || uint32_t(n) > string_length_limit) raise_error(err_string_overflow);
    return uint32_t(n);
}

// The record that rt_ballot has just made, in either of its modes.
int32_t new_record() { return int32_t(sys.LastAllotRecord - data_record_addr_offset); }

// Leaves the block size for rt_ballot above the cells already there.
void push_block_size(uint32_t characters) {
    push_param(int32_t(characters + block_overhead));
    check_overflow();
}

StringHeader& block_header(int32_t block) { return *reinterpret_cast<StringHeader*>(uintptr_t(uint32_t(block))); }
char* block_text(int32_t block) { return reinterpret_cast<char*>(uintptr_t(uint32_t(block) + sizeof(StringHeader))); }

// ( max -- max size ) ... ( max block -- )
void fstring_before() {
    check_params(1);
    push_block_size(string_size(param(0)));
}
void fstring_after() {
    block_header(param(0)) = {0, uint32_t(param(1)), new_record(), 0, 0};
    block_text(param(0))[0] = 0;
    sys.ForthParamSp += 8;
}

// The build part's return address, above the helper's own: the
// interpreter's when it makes a named child.
bool child_of_interpreter() {
    uint32_t build_part_return = *reinterpret_cast<uint32_t*>(uintptr_t(sys.ForthReturnSp + 4));
    return build_part_return == relocated(system_routines().forth_return);
}

// ( max step -- max step size ) ... ( max step block -- )
void dstring_before() {
    check_params(2);
    uint32_t max = string_size(param(1));
    int32_t step = param(0);
    if (step <= 0 || uint32_t(step) > max_growth_step) raise_error(err_not_dynamic_string);
    if (sys.AllocRequest) raise_error(err_dynamic_string_alloc);
    if (!child_of_interpreter()) raise_error(err_dynamic_string_auto);
    push_block_size(max);
}
void dstring_after() {
    uint16_t word_number = uint16_t(sys.DefWord / sizeof(WordRecord));
    block_header(param(0)) = {0, uint32_t(param(2)), new_record(), uint16_t(param(1)), word_number};
    block_text(param(0))[0] = 0;
    sys.ForthParamSp += 12;
}

// ( addr -- addr length size ) ... ( addr length block -- )
void cstring_before() {
    check_params(1);
    const char* text = reinterpret_cast<const char*>(uintptr_t(uint32_t(param(0))));
    uint32_t length = uint32_t(strnlen(text, string_length_limit + 1));
    check_room(2);
    push_param(int32_t(string_size(int32_t(length))));
    push_block_size(length);
}
void cstring_after() {
    uint32_t length = uint32_t(param(1));
    block_header(param(0)) = {length, length, -1, 0, 0};
    std::memmove(block_text(param(0)), reinterpret_cast<const char*>(uintptr_t(uint32_t(param(2)))), length);
    block_text(param(0))[length] = 0;
    sys.ForthParamSp += 12;
}

}  // namespace

void check_string_definition(uint32_t defining_word) {
    static const uint32_t dstring = uint32_t(builtin_index("dstring")) * sizeof(WordRecord);
    if (defining_word != dstring) return;
    if (sys.State) raise_error(err_dynamic_string_auto);
    if (sys.DynamicPending) raise_error(err_dynamic_string_alloc);
}

void gen_fstring(SystemAsm& a) { emit_block_defining_word(a, "fstring", fstring_before, fstring_after, header_size); }
void gen_dstring(SystemAsm& a) { emit_block_defining_word(a, "dstring", dstring_before, dstring_after, header_size); }
void gen_cstring(SystemAsm& a) { emit_block_defining_word(a, "cstring", cstring_before, cstring_after, header_size); }

}  // namespace kalvo
