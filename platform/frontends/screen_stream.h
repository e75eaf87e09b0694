// The stream front end: what teletype output and write string put on the
// screen also goes, as UTF-8 text, to a file descriptor (standard output).
//
// Conversion: LF ends a line ("\n"); CR is dropped, so CR LF is one line
// feed and a lone CR vanishes; BEL is dropped; BS passes as BS, and the BIOS
// reports it only when it moved the cursor, so the text and its corrections
// read as on a terminal; every other byte is the glyph the screen shows for
// it (0x00 a blank, 0x01..0x1F the PC's picture glyphs, above 0x7F CP437 as
// UTF-8). A wrap at the right edge adds no line feed: the stream carries the
// lines as the program wrote them.
//
// Quiet (KALVO_STREAM=quiet): only what the program writes and the error
// reports go out, not the interaction around them (the banner, the prompts,
// the echo of the typed lines), so that a script piped through the program
// leaves just its output. An error report starts on a line of its own (its
// opening line feed is left out where the output is at a line start
// already) and ends with its line: the next output starts on a new one.
#pragma once
#include <cstdint>

#include "platform/frontends/console_frontend.h"

namespace kalvo::platform {

void stream_set_quiet(bool quiet);
void stream_output_is(ConsoleOutput kind);

// Where the stream goes (standard output unless a test says otherwise).
void stream_attach(int fd);

// One byte that the BIOS put on the screen (the BIOS text hook).
void stream_put(uint8_t ch);

// Writes out what is buffered. Runs at each line end, before the program
// waits for input and at exit; async-signal-safe (write() only).
void stream_flush();

}  // namespace kalvo::platform
