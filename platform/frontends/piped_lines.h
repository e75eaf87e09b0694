// The lines of input piped into the program, as the line editor will see
// them: where a line ends (Enter), whether the last one was left open (no
// line feed after it) and which lines are longer than the line editor
// keeps. The interpreter reads console lines of at most 255 characters;
// the line editor refuses the characters after that, so a longer piped line
// would be cut without a word: the host keyboard tells standard error.
#pragma once
#include <cstdint>

#include "platform/frontends/scan_codes.h"

namespace kalvo::platform {

// The line editor's maximum line length for the interpreter's lines.
constexpr int line_editor_max = 255;

class PipedLines {
public:
    // Counts a stroke as it enters the queue. Returns the number of the
    // line (from 1) when this stroke types its first character past the
    // maximum, else 0.
    uint32_t count(const KeyStroke& k);
    // A line has strokes but no Enter yet.
    bool open() const { return open_; }

private:
    uint32_t line_ = 1;
    int chars_ = 0;
    bool open_ = false;
};

// "kalvo: input line N is longer than 255 characters; the line editor
// keeps the first 255" and a line feed, NUL-terminated in out (room for
// 100 bytes); returns its length.
constexpr int long_line_note_max = 100;
int long_line_note(uint32_t line, char* out);

}  // namespace kalvo::platform
