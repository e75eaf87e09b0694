// The trace manager, development edition: a log in the trace buffer (-t)
// that a program writes to while it runs, read afterwards on the last
// screen page. A line is built with trace_begin, trace_. and trace_type and
// committed with trace_end; each entry is a length byte L, the L characters
// and a NUL. The buffer never overflows: a commit that does not fit makes
// room by dropping the oldest entries.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr uint32_t trace_line_max = 255;

// Appends text (up to its NUL, at most length characters) to the line under
// construction when the line's length plus one is below #cols; the line
// never passes 255 characters. Otherwise the text is dropped.
void trace_append(const char* text, uint32_t length);
// Commits the line as an entry and empties it.
void trace_commit();

// Entry i (from 0) of the log: its length and characters.
const uint8_t* trace_entry(uint32_t i);

void word_trace_begin();  // trace_begin ( -- )
void word_trace_dot();    // trace_.     ( n -- )
void word_trace_type();   // trace_type  ( $ -- )
void word_trace_end();    // trace_end   ( -- )
void word_trace_clear();  // trace_clear ( -- )
void word_trace_page();   // trace_page  ( -- )

}  // namespace kalvo
