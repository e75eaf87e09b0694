#include "compiler/automatic_words.h"

#include <cstring>

#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/control_support.h"
#include "compiler/routine_checks.h"
#include "dictionary/dictionary.h"
#include "input/scanner.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/machine.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t run_time_field = 48;  // RunTime's offset in a word record

struct [[gnu::packed]] AutomaticEntry {
    char name[name_max + 1];
    uint32_t cache;           // address of the record cache of the site
    uint32_t run_time_field;  // offset of the defining word's RunTime field
    uint8_t zero[3];
};
static_assert(sizeof(AutomaticEntry) == 44);

AutomaticEntry table[automatic_words_max];
uint32_t table_bytes = 0;  // bytes of the table in use

uint32_t count() { return table_bytes / sizeof(AutomaticEntry); }

AutomaticEntry* find_entry(const char* name) {
    for (uint32_t n = 0; n < count(); ++n)
        if (names_equal(table[n].name, name)) return &table[n];
    return nullptr;
}

// The cache of the site that holds each record's block, 0 for none.
uint32_t held_sites[max_data_records];

uint32_t& code_cell(uint32_t address) { return *reinterpret_cast<uint32_t*>(uintptr_t(address)); }

// The offset from the dword about to be emitted to address.
uint32_t offset_from_here(uint32_t address) { return address - code_here_address(); }

}  // namespace

void local_build(uint32_t defining_word) {
    const char* name = parse_name();
    check_new_name(name);
    AutomaticEntry* entry = find_entry(name);
    if (!entry) {
        if (count() == automatic_words_max) raise_error(err_auto_too_many);
        entry = &table[count()];
        std::memset(entry, 0, sizeof *entry);
        std::strncpy(entry->name, name, name_max);
        table_bytes += sizeof(AutomaticEntry);
    }
    entry->run_time_field = defining_word + run_time_field;
    compile_call(word_record(defining_word)->Code);
    entry->cache = code_here_address();
    emit_dword(no_block);
}

bool compile_automatic_reference(const char* token) {
    const AutomaticEntry* entry = find_entry(token);
    if (!entry) return false;
    compile_call(run_time_word("rt_AutoVar"));
    emit_dword(offset_from_here(entry->cache));
    compile_call(*reinterpret_cast<const uint32_t*>(uintptr_t(sys.NiaArea + entry->run_time_field)));
    return true;
}

bool compile_automatic_release() {
    uint32_t n = count();
    if (n == 0) return false;
    compile_call(run_time_word("rt_FreeAutolVar"));
    emit_dword(n);
    for (uint32_t k = n; k-- > 0;) emit_dword(offset_from_here(table[k].cache));
    automatic_words_reset();
    return true;
}

// A cache that holds no block (the site has not run in this activation, or
// a nested activation of the same definition gave the block back) names
// no memory: the access is refused as one outside the data area. So is a
// block of another thread, whose activation of the same definition took the
// site over: its data is not this thread's.
void gen_rt_auto_var(SystemAsm& a) {
    using namespace Xbyak::util;
    Xbyak::Label no_memory;
    a.mov(ebx, dword[a.rsp]);              // the dword after the call
    a.mov(eax, dword[ebx]);
    a.mov(eax, dword[ebx + eax]);          // the cache: the record's offset
    a.cmp(eax, int32_t(no_block));
    a.je(no_memory);
    a.movzx(ecx, byte[a.ddir + eax + offsetof(DataRecord, Thread)]);
    a.cmp(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.jne(no_memory);
    a.mov(eax, dword[a.ddir + eax + 10]);  // the record's Addr
    a.push_param(eax);
    a.add(dword[a.rsp], 4);
    a.ret();
    emit_raise_at(a, no_memory, err_memory);
}

void note_held_site(uint32_t cache) {
    uint32_t n = code_cell(cache) / sizeof(DataRecord);
    if (n < max_data_records) held_sites[n] = cache;
}

void drop_held_site(uint32_t record) {
    uint32_t n = record / sizeof(DataRecord);
    if (n < max_data_records) held_sites[n] = 0;
}

// A cache that names another record by now was re-allotted meanwhile: the
// later record has its own entry.
void empty_held_sites() {
    for (uint32_t n = 0; n < max_data_records; ++n) {
        uint32_t cache = held_sites[n];
        held_sites[n] = 0;
        if (cache && code_cell(cache) == n * sizeof(DataRecord)) code_cell(cache) = no_block;
    }
}

void automatic_words_reset() { table_bytes = 0; }

uint32_t automatic_word_count() { return count(); }

}  // namespace kalvo
