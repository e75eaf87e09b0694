#include "strings/string_literals.h"

#include "compiler/codegen.h"
#include "console/console_output.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "input/scanner.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/scratch_string.h"

namespace kalvo {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Literal {
    const char* text;
    uint32_t length;
};

// Cuts the literal out of the line: its closing quote becomes a NUL and the
// scan resumes after it. The escapes are decoded in place, the result being
// never longer than the source.
Literal take_literal() {
    char* p = reinterpret_cast<char*>(uintptr_t(sys.ParsePos)) + 1;
    char* end = current_line_end();
    char* quote = p;
    while (quote < end && *quote != '"') ++quote;
    if (quote >= end) raise_error(err_end_quote);
    *quote = 0;
    sys.ParsePos = uint32_t(uintptr_t(quote));
    char* out = p;
    for (char* in = p; in < quote;) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        if (in + 1 < quote && in[1] == '\\') {
            *out++ = '\\';
            in += 2;
            continue;
        }
        int high = in + 1 < quote ? hex_digit(in[1]) : -1;
        int low = in + 2 < quote ? hex_digit(in[2]) : -1;
        if (high < 0 || low < 0) raise_error(err_bad_hex_in_string);
        *out++ = char(high * 16 + low);
        in += 3;
    }
    return {p, uint32_t(out - p)};
}

uint32_t builtin_code(const char* name) { return builtin_template_code(builtin_index(name)) + sys.RelocDelta; }

void compile_literal(Literal l) {
    compile_call(builtin_code("rt_\""));
    StringHeader h{l.length, l.length, -1, 0, 0};
    const auto* hb = reinterpret_cast<const uint8_t*>(&h);
    for (uint32_t i = 0; i < sizeof h; ++i) emit_byte(hb[i]);
    for (uint32_t i = 0; i < l.length; ++i) emit_byte(uint8_t(l.text[i]));
    emit_byte(0);
}

}  // namespace

void word_string_literal() {
    Literal l = take_literal();
    if (sys.State) {
        compile_literal(l);
        return;
    }
    uint32_t body = set_scratch_string(l.text, l.length);
    push_param(int32_t(body));
    check_overflow();
}

void word_dot_quote() {
    Literal l = take_literal();
    if (sys.State) {
        compile_literal(l);
        compile_call(builtin_code("type"));
        return;
    }
    uint32_t body = set_scratch_string(l.text, l.length);
    console_type_n(reinterpret_cast<const char*>(uintptr_t(body)), l.length);
}

// The header and the text follow the call: push the body and go on after
// its compiled NUL. The literal is a fixed string that a shorter text may be
// stored into, which changes its length but never its maximum, the number
// of bytes compiled.
void gen_rt_string(SystemAsm& a) {
    using namespace Xbyak::util;
    a.pop(eax);
    a.lea(edx, dword[eax + 16]);
    a.push_param(edx);
    a.add(edx, dword[eax + 4]);
    a.inc(edx);
    a.push(edx);
    a.jmp_routine(system_routines().stack_overflow);
}

}  // namespace kalvo
