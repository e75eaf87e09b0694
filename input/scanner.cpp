/*
 * Cuts the current line into blank-separated names in place, keeping its position only in
 * sys.ParsePos, one byte before the next scan.
 */
#include "input/scanner.h"

#include <cstdint>

#include "input/load_files.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

char* parse_pos() { return reinterpret_cast<char*>(uintptr_t(sys.ParsePos)); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void start_line(char* line) { sys.ParsePos = uint32_t(uintptr_t(line)) - 1; }

char* next_token() {
    char* p = parse_pos() + 1;
    // The column is 1-based and taken before blanks are skipped; the test keeps the unsigned
    // subtraction from wrapping.
    if (LoadFileRecord* r = innermost_load_file(); r && r->LineStart <= uint32_t(uintptr_t(p)))
        r->Column = uint16_t(uint32_t(uintptr_t(p)) - r->LineStart + 1);
    while (is_blank(*p)) ++p;
    if (!*p) {
        // The line's end: later scans start at the second NUL and stop.
        sys.ParsePos = uint32_t(uintptr_t(p)) - 1;
        // With "ab" at 100, the token leaves ParsePos at 102; the next scan meets the second NUL
        // at 103 and leaves 102 again.
        if (p[-1] != 0) sys.ParsePos = uint32_t(uintptr_t(p));
        return nullptr;
    }
    char* token = p;
    while (*p && !is_blank(*p)) ++p;
    *p = 0;
    sys.ParsePos = uint32_t(uintptr_t(p));
    return token;
}

char* parse_name() {
    char* name = next_token();
    if (!name) raise_error(err_no_word_name);
    return name;
}

char* current_line_end() {
    char* p = parse_pos() + 1;
    while (*p) ++p;
    return p;
}

}  // namespace kalvo
