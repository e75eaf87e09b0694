/*
 * Carries out the string words that run as C++ bodies: each checks the stack depth and its
 * strings, and only then compares, searches, copies or changes characters. Parameter 0 is the top
 * cell, and adding 4 to ForthParamSp drops one. New texts go through store_text, which may move a
 * dynamic destination, so a word that leaves the destination on the stack must leave the body
 * store_text returns. Case changes and $replace write in place and keep the length. Tests come
 * before the pop, so the parameters are still there when an error is raised.
 */
#include "strings/string_words.h"

#include <cstring>

#include "console/char_case.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "kernel/scratch_string.h"
#include "strings/string_store.h"

namespace kalvo {
namespace {

uint32_t length_of(uint32_t body) { return header_of(body).length; }

// Characters as unsigned bytes, the shorter text first when one is the
// other's beginning.
int compare_strings() {
    check_params(2);
    uint32_t s2 = string_param(0), s1 = string_param(1);
    uint32_t n1 = length_of(s1), n2 = length_of(s2);
    int c = std::memcmp(text_of(s1), text_of(s2), n1 < n2 ? n1 : n2);
    if (c == 0) c = n1 < n2 ? -1 : n1 > n2 ? 1 : 0;
    // Only one cell is dropped: the flag replaces s1 in the other, through leave_flag.
    sys.ForthParamSp += 4;
    return c;
}

void leave_flag(bool b) { param(0) = b ? -1 : 0; }

// A position from which text is read: within 0..length of the string.
uint32_t read_position(int32_t pos, uint32_t body) {
    if (pos < 0 || uint32_t(pos) > length_of(body)) raise_error(err_copy_after_end);
    return uint32_t(pos);
}

// The index of the first occurrence of n bytes at pattern in text[from,
// length), or -1; an empty pattern is found at `from`.
int32_t search(const char* pattern, uint32_t n, uint32_t text, uint32_t from) {
    uint32_t length = length_of(text);
    // from must not exceed the length, or this unsigned subtraction wraps; read_position ensures
    // it. With length 5 and from 4, a pattern of 2 bytes does not fit the 1 left.
    if (n > length - from) return -1;
    const char* t = text_of(text);
    for (uint32_t i = from; i + n <= length; ++i)
        if (std::memcmp(t + i, pattern, n) == 0) return int32_t(i);
    return -1;
}

template <uint8_t (*map)(uint8_t)>
void map_characters() {
    check_params(1);
    uint32_t s = string_param(0);
    sys.ForthParamSp += 4;
    auto* t = reinterpret_cast<uint8_t*>(text_of(s));
    for (uint32_t i = 0, n = length_of(s); i < n; ++i) t[i] = map(t[i]);
}

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }

// s1 followed by s2, into `into` (one of the two); the stack keeps one
// cell, the body of `into`, new when it grew.
void append(bool into_top) {
    check_params(2);
    uint32_t s2 = string_param(0), s1 = string_param(1);
    uint32_t dest = into_top ? s2 : s1, src = into_top ? s1 : s2;
    uint32_t body = store_text(dest, length_of(dest), text_of(src), length_of(src), Fit::below_maximum);
    sys.ForthParamSp += 4;
    param(0) = int32_t(body);
}

// dest := count characters of src from pos; pops the four cells.
void copy_into(uint32_t dest, const char* from, uint32_t count) {
    store_text(dest, 0, from, count, Fit::up_to_maximum);
    sys.ForthParamSp += 16;
}

}  // namespace

void word_string_uppercase() { map_characters<char_upper>(); }
void word_string_lowercase() { map_characters<lower>(); }

void word_string_less() { leave_flag(compare_strings() < 0); }
void word_string_less_equal() { leave_flag(compare_strings() <= 0); }
void word_string_greater() { leave_flag(compare_strings() > 0); }
void word_string_greater_equal() { leave_flag(compare_strings() >= 0); }

void word_string_store() {
    check_params(2);
    uint32_t dest = string_param(0), src = string_param(1);
    store_text(dest, 0, text_of(src), length_of(src), Fit::below_maximum);
    sys.ForthParamSp += 8;
}

void word_string_add() { append(true); }
void word_add_string() { append(false); }

void word_string_replace() {
    check_params(3);
    int32_t pos = param(0);
    uint32_t dest = string_param(1), src = string_param(2);
    uint32_t n = length_of(src);
    // The 64-bit sum cannot wrap for a large pos. Into a text of 5 characters, 2 fit at pos 3 but
    // not at pos 4, since $replace never lengthens dest.
    if (pos < 0 || uint64_t(uint32_t(pos)) + n > length_of(dest)) raise_error(err_string_overflow);
    std::memmove(text_of(dest) + pos, text_of(src), n);
    sys.ForthParamSp += 12;
}

void word_string_find() {
    check_params(2);
    uint32_t text = string_param(0), pattern = string_param(1);
    // Both cells were read above, so the text can now take the pattern's cell.
    param(1) = int32_t(text);
    param(0) = search(text_of(pattern), length_of(pattern), text, 0);
}

void word_string_copy() {
    check_params(1);
    uint32_t s = string_param(0);
    param(0) = int32_t(set_scratch_string(text_of(s), length_of(s)));
}

void word_copy_to_char() {
    check_params(4);
    uint32_t dest = string_param(0);
    char stop = char(param(1));
    uint32_t src = string_param(3);
    const char* from = text_of(src) + read_position(param(2), src);
    uint32_t count = 0;
    while (from[count] && from[count] != stop) ++count;
    copy_into(dest, from, count);
}

void word_copy_chars() {
    check_params(4);
    uint32_t dest = string_param(0);
    int32_t n = param(1);
    uint32_t src = string_param(3);
    const char* from = text_of(src) + read_position(param(2), src);
    if (n < 0) raise_error(err_string_overflow);
    // The count ends at n or at the NUL: asking for 10 characters where 3 remain copies 3, and is
    // no error.
    uint32_t count = uint32_t(strnlen(from, uint32_t(n)));
    copy_into(dest, from, count);
}

void word_string_shrink() {
    check_params(1);
    param(0) = int32_t(shrink_dynamic(dynamic_string_param(0)));
}

void word_string_search_char() {
    check_params(3);
    uint32_t s = string_param(1);
    uint32_t from = read_position(param(0), s);
    char c = char(param(2));
    // The character, string and position are in locals by now; the result overwrites the cell that
    // held the character.
    sys.ForthParamSp += 8;
    param(0) = search(&c, 1, s, from);
}

void word_string_search_string() {
    check_params(3);
    uint32_t s = string_param(1), pattern = string_param(2);
    uint32_t from = read_position(param(0), s);
    sys.ForthParamSp += 8;
    param(0) = search(text_of(pattern), length_of(pattern), s, from);
}

}  // namespace kalvo
