#include "tools/memory_dump.h"

#include "console/console_output.h"
#include "console/number_words.h"
#include "dictionary/dictionary.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t bytes_per_line = 16;
constexpr uint32_t page_size = 4096;

uint8_t byte_at(uint32_t address) { return *reinterpret_cast<const volatile uint8_t*>(uintptr_t(address)); }

// One read in each page: an unmapped one faults here.
void touch_pages(uint32_t first, uint32_t last) {
    for (uint32_t page = first & ~(page_size - 1);; page += page_size) {
        (void)byte_at(page < first ? first : page);
        if (last - page < page_size) break;
    }
}

void print_line(uint32_t start, uint32_t first, uint32_t count) {
    console_cr();
    print_hex(first);
    console_type(": ");
    print_hex_digits(first - start, 4);
    console_type(": ");
    for (uint32_t i = 0; i < count; ++i) {
        print_hex_digits(byte_at(first + i), 2);
        console_emit(' ');
        if (i == 7) console_spaces(2);
    }
}

// The record's code: Size bytes from Code; a built-in word whose Size was
// never set (0xFFFF, as start-up leaves it without the development tools)
// has its code end.
uint32_t code_last(const WordRecord& r) {
    if (r.Size == 0xFFFF) return r.CodeEnd;
    return r.Code + r.Size - 1;
}

}  // namespace

void dump_range(uint32_t first, uint32_t last) {
    if (last < first) return;
    touch_pages(first, last);
    for (uint32_t line = first;; line += bytes_per_line) {
        uint32_t remaining = last - line;  // bytes after the line's first one
        print_line(first, line, remaining < bytes_per_line ? remaining + 1 : bytes_per_line);
        if (remaining < bytes_per_line) break;
    }
}

void word_dump() {
    check_params(2);
    uint32_t x = uint32_t(pop_param());
    uint32_t addr = uint32_t(pop_param());
    uint32_t last = x;
    if (x < addr) {
        if (x == 0) return;
        last = addr + x - 1 < addr ? 0xFFFFFFFF : addr + x - 1;
    }
    dump_range(addr, last);
}

void word_dot_dump() {
    const char* name = parse_name();
    uint32_t code, word;
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    const WordRecord& r = *word_record(word);
    if (r.Size == 0) return;
    dump_range(r.Code, code_last(r));
}

}  // namespace kalvo
