#include "compiler/source_words.h"

#include <cstring>

#include "compiler/codegen.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "input/load_files.h"
#include "input/scanner.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

constexpr uint32_t scratch_max = 255;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void word_open_comment() { ++sys.CommentDepth; }

void word_close_comment() {
    if (sys.CommentDepth == 0) raise_error(err_bad_right_comment);
    --sys.CommentDepth;
}

void word_line_comment() { sys.SkipLine = 0xFF; }

void word_quote_load() {
    check_params(1);
    uint32_t body = uint32_t(param(0));
    check_string(body);
    pop_param();
    load_file(reinterpret_cast<const char*>(uintptr_t(body)));
}

void word_query_load() {
    if (sys.LoadDepth) raise_error(err_loaded_file);
}

// The text runs from the character after the word to the next double
// quote of the line, with the escapes \\ and \xx.
void word_string_literal() {
    char* p = reinterpret_cast<char*>(uintptr_t(sys.ParsePos)) + 1;
    char* end = current_line_end();
    char* quote = p;
    while (quote < end && *quote != '"') ++quote;
    if (quote >= end) raise_error(err_end_quote);
    *quote = 0;
    sys.ParsePos = uint32_t(uintptr_t(quote));
    // The bytes are decoded in place: the result is never longer.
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
    uint32_t length = uint32_t(out - p);
    if (sys.State) {
        int index = builtin_index("rt_\"");
        compile_call(builtin_template_code(index) + sys.RelocDelta);
        StringHeader h{length, length, -1, 0, 0};
        const auto* hb = reinterpret_cast<const uint8_t*>(&h);
        for (uint32_t i = 0; i < sizeof h; ++i) emit_byte(hb[i]);
        for (uint32_t i = 0; i < length; ++i) emit_byte(uint8_t(p[i]));
        emit_byte(0);
        return;
    }
    if (length > scratch_max) raise_error(err_string_overflow);
    auto* h = reinterpret_cast<StringHeader*>(uintptr_t(sys.ScratchString));
    char* body = reinterpret_cast<char*>(h + 1);
    std::memmove(body, p, length);
    body[length] = 0;
    *h = {length, scratch_max, -1, 0, 0};
    push_param(int32_t(uintptr_t(body)));
    check_overflow();
}

// rt_": the header and the text follow the call; push the body and go on
// after its NUL.
void gen_rt_string(SystemAsm& a) {
    using namespace Xbyak::util;
    a.pop(eax);
    a.lea(edx, dword[eax + 16]);
    a.push_param(edx);
    a.add(edx, dword[eax]);
    a.inc(edx);
    a.push(edx);
    a.jmp_routine(system_routines().stack_overflow);
}

}  // namespace kalvo
