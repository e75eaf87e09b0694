// Writing the screen's output to the host: all of it, resuming after a
// signal interrupts the write.
#pragma once
#include <cstddef>

namespace kalvo::platform {

// Writes n bytes to fd; false when the file or terminal refuses them (the
// reader has gone). Async-signal-safe (write() only).
bool screen_write(int fd, const char* p, size_t n);

// The decimal digits of v at out, no NUL; returns their count (at most 10).
// Async-signal-safe.
int format_decimal(unsigned v, char* out);

}  // namespace kalvo::platform
