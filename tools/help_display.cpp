/*
 * Prints a help text byte by byte in one pass, keeping only the current column and the line's
 * indent.
 */
#include "tools/help_display.h"

#include "console/console_output.h"
#include "tools/help_file.h"

namespace kalvo {

void show_help_text(const char* text, int32_t width) {
    int32_t column = 0, indent = 0;
    console_cr();
    for (const char* p = text; *p; ++p) {
        uint8_t c = uint8_t(*p);
        if (c == help_line_break) {
            console_cr();
            column = indent = 0;
        } else if (c == help_indent_mark && indent == 0) {
            // A mark at column 0 leaves indent at 0, so the next one counts as the first.
            indent = column;
        } else if (c == help_indent_mark) {
            // With indent 6, the mark and the 5 bytes after it give way to one blank.
            for (int32_t skip = indent - 1; skip > 0 && p[1]; --skip) ++p;
            console_emit(' ');
            ++column;
        } else if (c == ' ' && column >= width) {
            console_cr();
            console_spaces(indent);
            column = 0;
        } else {
            console_emit(c);
            ++column;
        }
    }
}

}  // namespace kalvo
