// Key strokes as the US keyboard's scan codes, for the tests that type
// through the keyboard controller and the driver.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kalvo::testing {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t e0 = 0xE0, lshift = 0x2A, lctrl = 0x1D, lalt = 0x38;
constexpr uint8_t scan_escape = 0x01;

inline Bytes press_release(uint8_t make, bool grey) {
    if (grey) return {e0, make, e0, uint8_t(make | 0x80)};
    return {make, uint8_t(make | 0x80)};
}

inline Bytes with_modifier(uint8_t modifier, Bytes key) {
    key.insert(key.begin(), modifier);
    key.push_back(uint8_t(modifier | 0x80));
    return key;
}

// Scan codes of the US keyboard for letters, digits, the blank, '\b'
// (Backspace), '\r' (Enter) and a few signs typed without Shift.
inline uint8_t scan_of(char c) {
    const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    const uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; ++r)
        if (const char* p = std::strchr(rows[r], c)) return uint8_t(starts[r] + (p - rows[r]));
    switch (c) {
        case ' ': return 0x39;
        case '\b': return 0x0E;
        case '\r': return 0x1C;
        case '\\': return 0x2B;
    }
    ADD_FAILURE() << "no scan code for " << int(c);
    return 0;
}

}  // namespace kalvo::testing
