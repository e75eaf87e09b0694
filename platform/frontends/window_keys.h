// The window's keys as a PC keyboard sends them: SDL's key positions (the
// USB usage codes) to scan code set 1, with the E0h prefix of the grey keys.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// The make code of the key at an SDL scancode: 0 for a key the PC has not,
// bit 8 set for the E0h-prefixed keys. The break code is the make code
// with bit 7 set.
uint16_t window_scan_code(int sdl_scancode);

// The bytes of a press (make) or release (break); returns their count.
int window_key_bytes(uint16_t scan_code, bool pressed, uint8_t* out);

}  // namespace kalvo::platform
