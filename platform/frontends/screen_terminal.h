// The terminal front end: the displayed page of the text memory, shown full
// screen on the host terminal. A host thread compares the memory with what
// the terminal shows every 20 ms (generated code may write the memory
// directly) and draws the changes, each frame as one synchronized update so
// that the terminal never shows half of one; BIOS output wakes it at once.
// Every text mode shows, the 132-column one included: a terminal narrower
// or shorter than the mode shows the part around the cursor and says so
// (screen_render.h). In a graphics mode it shows the picture instead,
// scaled in half-block cells (graphics_preview.h).
//
// The terminal is taken in raw mode (no echo, no line editing, no signals
// from keys, so Ctrl-C reaches the keyboard as the byte 0x03: the Ctrl+C key
// or the break, host_keyboard.h; no flow control, so Ctrl-S and Ctrl-Q
// arrive too) on the alternate screen. Giving it back
// restores the saved terminal mode, the cursor and the main screen, then
// writes the page's rows down to the cursor's as plain text, so that what
// the program showed last stays readable, as the screen of a PC stays after
// a program ends.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Takes the terminal (in_fd for the mode, out_fd for the output) and starts
// the drawing thread. False when it cannot (the terminal is left as it was).
bool terminal_start(int in_fd, int out_fd);

// Stops the drawing thread and gives the terminal back (normal path).
void terminal_stop();

// Gives the terminal back without waiting for the thread to end: the restore
// routine. Async-signal-safe; runs once.
void terminal_give_back();

// With open set, the first graphics mode also opens the window
// (screen_window.h) when the host has a display.
void terminal_open_window_on_graphics(bool open);

// BIOS hooks: changed (draw soon) and text (BEL rings the terminal's bell).
void terminal_wake();
void terminal_text(uint8_t ch);

}  // namespace kalvo::platform
