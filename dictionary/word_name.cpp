// WordName$'s run-time routines and the string they return.
#include "dictionary/word_name.h"

#include <cstddef>

#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

struct NameString {
    StringHeader header;
    char name[name_max + 1];
};
static_assert(sizeof(NameString) == 49);

// Both routines share this one buffer: a successful lookup overwrites the name left by the one
// before, while a failed lookup leaves it alone.
NameString name_string = {{0, 0, -1, 0, 0}, {}};
uint32_t of_current = 0;
uint32_t of_caller = 0;

uint32_t address_of(const void* p) { return uint32_t(uintptr_t(p)); }

// The return address depth cells deep on the return stack names the word;
// the scan runs over the word records in storage order.
void emit_lookup(SystemAsm& a, int depth) {
    using namespace Xbyak::util;
    Xbyak::Label next, skip, found, copy, not_found, push;
    const uint32_t length = address_of(&name_string.header.length);
    const uint32_t max_length = address_of(&name_string.header.max_length);
    const uint32_t name = address_of(name_string.name);
    // Read while the stack pointer is still as at entry: depth 0 takes the routine's own return
    // address, depth 1 the cell 4 bytes above it.
    a.mov(eax, dword[a.rsp + 4 * depth]);
    a.mov(edx, a.var(KALVO_SYSVAR_ADDR(NiaArea)));
    a.mov(ecx, edx);
    // ecx becomes the first address after the used records. With no records it equals edx, and the
    // scan goes straight to not_found.
    a.add(ecx, a.var(KALVO_SYSVAR_ADDR(NiaUsed)));
    a.L(next);
    a.cmp(edx, ecx);
    a.jae(not_found);
    a.cmp(byte[edx], 0);  // a record without a name owns no code
    a.je(skip);
    a.cmp(eax, dword[edx + offsetof(WordRecord, Code)]);
    a.jb(skip);
    // CodeEnd itself still counts as inside, the same inclusive range that word_containing tests.
    a.cmp(eax, dword[edx + offsetof(WordRecord, CodeEnd)]);
    a.jbe(found);
    a.L(skip);
    a.add(edx, int(sizeof(WordRecord)));
    a.jmp(next);
    a.L(found);
    // The scan limit is no longer needed, so ecx is reused as the copy index.
    a.xor_(ecx, ecx);
    a.L(copy);
    a.mov(al, byte[edx + ecx]);
    a.mov(byte[ecx + name], al);
    a.inc(ecx);
    a.test(al, al);
    a.jnz(copy);
    // The index has counted the NUL too: after "DUP" it is 4 and drops to 3, which goes into both
    // length fields.
    a.dec(ecx);
    a.mov(dword[length], ecx);
    a.mov(dword[max_length], ecx);
    a.mov(eax, name);
    a.jmp(push);
    a.L(not_found);
    a.mov(eax, -1);
    // Both outcomes meet here with their result in eax: the address of the copied name, or -1.
    a.L(push);
    a.push_param(eax);
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

}  // namespace

void emit_word_name_routines(SystemAsm& a) {
    a.align(4);
    // Taken after the alignment, so that the recorded address is the first instruction and not the
    // padding.
    of_current = a.here();
    emit_lookup(a, 0);
    a.align(4);
    of_caller = a.here();
    emit_lookup(a, 1);
}

uint32_t word_name_of_current_routine() { return of_current; }
uint32_t word_name_of_caller_routine() { return of_caller; }
uint32_t word_name_string() { return address_of(name_string.name); }

}  // namespace kalvo
