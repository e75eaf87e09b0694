#include "console/marked_strings.h"

#include <cstdint>

#include "console/screen_strings.h"
#include "console/video_services.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

constexpr int marked_attributes = 8;

struct MarkedStrings {
    char separator;
    uint8_t attributes[marked_attributes];
};
MarkedStrings marked = {'~', {}};

// A mark: the separator, one character skipped, the digit, one skipped.
constexpr uint32_t digit_offset = 2;
constexpr uint32_t mark_length = 4;

// The index n places after i, or the text's NUL when that comes first: a
// mark cut short by the end of the text ends it, and nothing after the NUL
// is ever read.
uint32_t advance(const char* text, uint32_t i, uint32_t n) {
    for (; n > 0 && text[i]; --n) ++i;
    return i;
}

}  // namespace

void reset_marked_strings() { marked = MarkedStrings{'~', {}}; }

void word_marked_separator() {
    check_params(1);
    marked.separator = char(pop_param());
}

void word_marked_attribute() {
    check_params(3);
    int32_t fore = param(0), back = param(1), index = param(2);
    sys.ForthParamSp += 12;
    if (index >= 0 && index < marked_attributes) marked.attributes[index] = uint8_t(back * 16 + (fore & 0x0F));
}

// Each segment goes through write string with the mode that moves the
// cursor, at its explicit position; a digit outside 0..7 leaves the
// attribute as it was.
void word_store_xylstring() {
    check_params(3);
    check_string(uint32_t(param(0)));
    uint32_t staged = staged_text(uint32_t(param(0)));
    int32_t y = param(1), x = param(2);
    sys.ForthParamSp += 12;
    const char* text = reinterpret_cast<const char*>(uintptr_t(staged));
    ctrl_break_off();
    bool put_back = !update_cursor();
    ScreenXY before = put_back ? bios_cursor() : ScreenXY{0, 0};
    uint8_t attr = marked.attributes[0];
    uint32_t cut = 0, i = 0;
    for (; text[i]; ++i) {
        if (text[i] != marked.separator) continue;
        write_characters(staged + cut, i - cut, attr, x, y, true);
        x += int32_t(i - cut);
        uint32_t digit = advance(text, i, digit_offset);
        if (digit == i + digit_offset && text[digit] >= '0' && text[digit] < '0' + marked_attributes)
            attr = marked.attributes[text[digit] - '0'];
        cut = advance(text, i, mark_length);
        i = cut - 1;
    }
    write_characters(staged + cut, i - cut, attr, x, y, true);
    if (put_back) bios_set_cursor(before.x, before.y);
    ctrl_break_restore();
}

}  // namespace kalvo
