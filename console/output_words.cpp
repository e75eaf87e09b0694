#include "console/output_words.h"

#include "console/console_output.h"
#include "console/screen_strings.h"
#include "kernel/forth_stack.h"

namespace kalvo {
namespace {

// The text's length is counted while its address is still on the stack:
// a fault in the count reports it.
uint32_t length_of(int32_t addr) { return text_length(uint32_t(addr)); }

const char* text_of(int32_t addr) { return reinterpret_cast<const char*>(uintptr_t(uint32_t(addr))); }

// The blanks that fill a field of width around a text: none when the text
// fills it or is wider.
int32_t padding(int32_t width, uint32_t length) {
    return int64_t(width) > int64_t(length) ? int32_t(int64_t(width) - int64_t(length)) : 0;
}

// -type and type-: the text and its padding in a field, the blanks first
// when right-justified.
void type_in_field(bool right) {
    check_params(2);
    uint32_t length = length_of(param(0));
    const char* text = text_of(param(0));
    int32_t blanks = padding(param(1), length);
    sys.ForthParamSp += 8;
    if (right) console_spaces(blanks);
    console_type_n(text, length);
    if (!right) console_spaces(blanks);
}

}  // namespace

void word_emit() {
    check_params(1);
    console_emit(uint8_t(pop_param()));
}

void word_cr() { console_cr(); }
void word_space() { console_emit(' '); }

void word_spaces() {
    check_params(1);
    console_spaces(pop_param());
}

void word_type() {
    check_params(1);
    uint32_t length = length_of(param(0));
    const char* text = text_of(pop_param());
    console_type_n(text, length);
}

void word_type_right() { type_in_field(true); }
void word_type_left() { type_in_field(false); }

}  // namespace kalvo
