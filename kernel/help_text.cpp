// The help text of -?, printed through the BIOS teletype because it comes
// before the console is set up.
#include "kernel/bios_output.h"
#include "kernel/options.h"

namespace kalvo {

// Prints a fixed array one entry at a time and returns; ending the program is left to the caller,
// as help_and_end in kernel/options.cpp does.
void print_help_text() {
    // The edition is chosen when compiling: the runtime build inserts its list of left-out
    // features after the version line and drops the two closing lines on USE and the editor. An
    // empty entry prints as a blank line.
    static const char* const lines[] = {
        "",
        "KALVO v0.49.a 04-18-96  --  a 32-bit native-code Forth, free software",
#if KALVO_RUNTIME_EDITION
        "TURNKEY edition (to be used with SAVE.EXE):",
        "   - no built-in editor (QUILLET)",
        "   - no trace manager",
        "   - no on-line help (USE)",
        "   - cross-ref",
#endif
        "",
        "This version is experimental: words, messages and file formats may",
        "still change from one release to the next.",
        "Compiled words are native 386 code; test your programs with ?safe on.",
        "Each built-in word is described by the on-line help (see below);",
        "the examples and the documentation come with the distribution.",
        "",
        "   Syntax: kalvo [-?] [-mX] [-eX] [-sX] [-tX] [-lX]",
        "Arguments: -?   give this help",
        "           -mX  (X is a decimal nb), fix the size (in Kb) of memory allocated",
        "           -eX  (X is a decimal nb), fix the size (in Kb) of editor buffers",
        "           -sX  (X is a decimal nb), fix the size (in Kb) of the scrap",
        "           -tX  (X is a decimal nb), fix the size (in Kb) of the trace manager",
        "                buffer",
        "           -lX  (X is 0 for US, 1 for FR), fix the language (X language !)",
        "",
#if !KALVO_RUNTIME_EDITION
        "On-line help for each cold defined word : USE word (example: use swap)",
        "Help using the built-in editor (QUILLET): 5 (numeric keyboard)",
#endif
    };
    for (const char* line : lines) {
        bios_print(line);
        // The entries carry no line end of their own, so both characters are sent here: on a
        // teletype the line feed only moves down and the carriage return goes back to the first
        // column.
        bios_print("\r\n");
    }
}

}  // namespace kalvo
