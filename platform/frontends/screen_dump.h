// The screen dump: at the end of the program, the displayed text page goes
// to the file named by KALVO_SCREEN_DUMP, so that a run without a terminal
// can be checked for what the screen showed. Format: one line per row, the
// row's cells in UTF-8 with trailing blanks kept, then the line
// "cursor X Y page P" (the displayed page's cursor and number). In a
// graphics mode the line "graphics 12h 640x480 FILE" follows, naming the
// mode and the PNG picture written beside the dump (its name with the
// extension replaced by ".png"). A KALVO_SCREEN_DUMP name that ends in
// ".png" writes the displayed picture (text or graphics) as a PNG instead.
#pragma once

namespace kalvo::platform {

// Writes the dump to path (created or truncated). Async-signal-safe
// (open, fcntl, write and close only). False when the file cannot be
// written, a FIFO without a reader included (it is not waited for).
bool screen_dump_to(const char* path);

// Takes the file name from KALVO_SCREEN_DUMP; later calls change nothing.
void screen_dump_arm();

// At exit: the dump, when one was asked for; a line on standard error when
// it cannot be written or is skipped for a FIFO with no reader.
// Async-signal-safe.
void screen_dump_at_exit();

}  // namespace kalvo::platform
