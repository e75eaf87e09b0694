// The window front end: the screen's picture (screen_picture.h) in a window
// of the host's desktop, through SDL2, and the window's keys as the PC
// keyboard's scan codes. SDL is loaded when the window opens (dlopen), so
// that a system without it, or without a display, runs as before: opening
// fails with a reason and the caller falls back to the terminal.
//
// A thread of its own owns the window: it redraws every 20 ms when the
// picture changed, sizes the window to the picture (doubled up to 400 lines
// high and below 400 pixels wide: 320x200 shows as 640x400) and queues the
// keys for the keyboard. Closing the window does not end the program
// (nothing is lost by a stray click): the window stays while the program
// runs.
#pragma once

namespace kalvo::platform {

// Opens the window; false with the reason in *why (static text) when no
// display, no SDL or no window can be had.
bool window_start(const char** why);

// Whether a display is there to open a window on (DISPLAY or
// WAYLAND_DISPLAY set).
bool window_display_available();

bool window_running();

// Closes the window (normal end); async-signal-safe callers skip it.
void window_stop();

}  // namespace kalvo::platform
