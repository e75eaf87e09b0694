/*
 * Supplies kernel words in two forms: generators that emit machine code pushing results on the
 * parameter stack, and C++ bodies that work on that stack through its saved pointer. The
 * generators for a single cell push first and end with a jump to the overflow check, so that
 * routine's return also ends the word. Both argument words rely on one scanner, command_argument,
 * which counts or copies.
 */
#include "kernel/kernel_words.h"

#include <cstring>
#include <initializer_list>

#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/data_records.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "platform/process/process.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// Pushes several constants (deepest first). The room is checked before the
// pushes so that an overflow never writes below the stack's block; the
// report is the one ?StackOverflow gives after them.
void emit_push_constants(SystemAsm& a, std::initializer_list<int32_t> values) {
    Xbyak::Label overflow, fits;
    int32_t count = int32_t(values.size());
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(eax, dword[eax * 4 + KALVO_SYSVAR_ADDR(ParamStackTop)]);
    // With three values the limit is top - 52: at 12 cells deep (48 bytes) the pushes fit and give
    // 15 cells, at 13 they would give 16, which is overflow.
    a.sub(eax, param_stack_size - 4 * count);
    a.cmp(a.psp, eax);
    a.ja(fits);
    a.mov(eax, int(err_stack_overflow));
    a.jmp_routine(system_routines().raise_error);
    a.L(fits);
    for (int32_t v : values) a.push_param(v);
    a.ret();
}

// cmdargs$ copies into one shared 141-character string.
constexpr int cmdargs_max = 141;
struct {
    StringHeader header;
    char body[cmdargs_max + 1];
} cmdargs_buffer;

}  // namespace

void gen_turnkey_query(SystemAsm& a) {
    a.cmp(byte[uint32_t(uintptr_t(&config_block.turnkey))], 0xFF);
    // sete leaves 1 or 0, and the negation turns that into the flag -1 or 0.
    a.sete(al);
    a.movzx(eax, al);
    a.neg(eax);
    a.push_param(eax);
    a.jmp_routine(system_routines().stack_overflow);
}

void gen_kalvo_version(SystemAsm& a) { emit_push_constants(a, {0, 49, 0}); }
void gen_kalvo_date(SystemAsm& a) { emit_push_constants(a, {1996, 18, 4}); }

void gen_memfree(SystemAsm& a) {
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(AreaTop)));
    a.sub(eax, a.var(KALVO_SYSVAR_ADDR(DataUsed)));
    a.sub(eax, a.var(KALVO_SYSVAR_ADDR(CodeBase)));
    a.sub(eax, a.var(KALVO_SYSVAR_ADDR(CodeHere)));
    a.push_param(eax);
    a.jmp_routine(system_routines().stack_overflow);
}

void gen_max_nb_threads(SystemAsm& a) {
    // The first load fetches the variable's address, the second its value.
    a.mov(eax, a.variable_address(var_MaxNbThreads));
    a.mov(eax, dword[eax]);
    a.push_param(eax);
    a.jmp_routine(system_routines().stack_overflow);
}

// The argument index starts at 0 and only grows, so it never equals -1 and the null buffer is not
// touched.
int command_argument_count() { return command_argument(-1, nullptr, 0); }

int command_argument(int n, char* out, int out_size) {
    // With n = -1 nothing is copied and the count is returned.
    int length = platform::command_tail_length();
    const char* tail = platform::command_tail_text();
    int index = 0;
    for (int i = 0; i < length;) {
        if (tail[i] == ' ') {
            ++i;
            continue;
        }
        int start = i;
        while (i < length && tail[i] != ' ' && tail[i] != '\r') ++i;
        if (index == n) {
            int len = i - start;
            if (len > out_size - 1) len = out_size - 1;
            std::memcpy(out, tail + start, len);
            out[len] = 0;
            return len;
        }
        ++index;
    }
    return n < 0 ? index : -1;
}

void word_cmdargs_count() {
    push_param(command_argument_count());
    check_overflow();
}

void word_cmdargs_string() {
    check_params(1);
    int32_t n = param(0);
    // A negative n must be caught here, since command_argument would answer it with the count,
    // which would pass for a length.
    int length = n < 0 ? -1 : command_argument(n, cmdargs_buffer.body, cmdargs_max + 1);
    if (length < 0) {
        param(0) = int32_t(variable_block(var_null_string) + sizeof(StringHeader));
        return;
    }
    cmdargs_buffer.header = {uint32_t(length), uint32_t(length), -1, 0, 0};
    // The cell receives the address of the characters, not of the header before them; the next
    // call that finds an argument overwrites the text.
    param(0) = int32_t(uintptr_t(cmdargs_buffer.body));
}

}  // namespace kalvo
