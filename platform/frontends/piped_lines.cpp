#include "platform/frontends/piped_lines.h"

#include <cstdio>

namespace kalvo::platform {

uint32_t PipedLines::count(const KeyStroke& k) {
    if (k.typed == '\r') {
        ++line_;
        chars_ = 0;
        open_ = false;
        return 0;
    }
    // A break is no part of a line: one after the last line feed leaves
    // nothing to enter.
    if (!k.break_key) open_ = true;
    if (k.typed == 0) return 0;
    return ++chars_ == line_editor_max + 1 ? line_ : 0;
}

int long_line_note(uint32_t line, char* out) {
    int n = std::snprintf(out, long_line_note_max,
                          "kalvo: input line %u is longer than %d characters; the line editor keeps "
                          "the first %d\n",
                          unsigned(line), line_editor_max, line_editor_max);
    return n < long_line_note_max ? n : long_line_note_max - 1;
}

}  // namespace kalvo::platform
