// Keys for the editor's tests as the US keyboard sends them, written as a
// string: characters stand for themselves ('\r' Enter, '\b' Backspace,
// '\t' Tab, '\x1B' Escape), and names in braces for the other keys, with
// the prefixes "s-" (Shift), "^" (Ctrl) and "@" (Alt): "{Down}", "{s-Down}",
// "{^Left}", "{@Del}", "{F1}", "{s-F11}", "{^q}", "{Pad5}", "{PadDown}" (the
// keypad's copy of a grey key). "{Shift}" presses a Shift key and leaves it
// down, "{/Shift}" lets it go. Also: the screen's text page and the
// keyboard driver around the editor.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard_driver.h"
#include "platform/bios/video_bios.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/scan_codes.h"

namespace kalvo::testing {

struct NamedKey {
    const char* name;
    uint8_t make;
    bool grey;
};

inline const NamedKey named_keys[] = {
    {"Left", 0x4B, true},    {"Right", 0x4D, true}, {"Up", 0x48, true},      {"Down", 0x50, true},
    {"PgUp", 0x49, true},    {"PgDn", 0x51, true},  {"Home", 0x47, true},    {"End", 0x4F, true},
    {"Ins", 0x52, true},     {"Del", 0x53, true},   {"Enter", 0x1C, false},  {"Esc", 0x01, false},
    {"F1", 0x3B, false},     {"F2", 0x3C, false},   {"F3", 0x3D, false},     {"F4", 0x3E, false},
    {"F5", 0x3F, false},     {"F6", 0x40, false},   {"F7", 0x41, false},     {"F8", 0x42, false},
    {"F9", 0x43, false},     {"F10", 0x44, false},  {"F11", 0x57, false},    {"F12", 0x58, false},
    {"Pad5", 0x4C, false},   {"Pad-", 0x4A, false}, {"Pad+", 0x4E, false},   {"Pad*", 0x37, false},
    {"Grey/", 0x35, true},   {"PadDown", 0x50, false}, {"PadUp", 0x48, false}, {"PadLeft", 0x4B, false},
    {"PadRight", 0x4D, false}, {"PadDel", 0x53, false}, {"PadPgDn", 0x51, false}, {"Tab", 0x0F, false},
};

// The US layout's shifted signs over their unshifted keys.
inline bool shifted_sign(char c, char& base) {
    const char* shifted = "!@#$%^&*()_+:\"<>?|";
    const char* plain = "1234567890-=;',./\\";
    const char* p = std::strchr(shifted, c);
    if (!p || !c) return false;
    base = plain[p - shifted];
    return true;
}

inline Bytes char_stroke(char c) {
    char base;
    if (c == '\x1B') return press_release(scan_escape, false);
    if (c == '\t') return press_release(0x0F, false);
    if (c == ';') return press_release(0x27, false);
    if (c == '\'') return press_release(0x28, false);
    if (c >= 'A' && c <= 'Z') return with_modifier(lshift, press_release(scan_of(char(c - 'A' + 'a')), false));
    if (shifted_sign(c, base)) {
        if (base == ';') return with_modifier(lshift, press_release(0x27, false));
        if (base == '\'') return with_modifier(lshift, press_release(0x28, false));
        return with_modifier(lshift, press_release(scan_of(base), false));
    }
    return press_release(scan_of(c), false);
}

inline Bytes named_stroke(std::string name) {
    if (name == "Shift") return {lshift};
    if (name == "/Shift") return {uint8_t(lshift | 0x80)};
    uint8_t modifier = 0;
    if (name.rfind("s-", 0) == 0) modifier = lshift, name = name.substr(2);
    else if (name[0] == '^') modifier = lctrl, name = name.substr(1);
    else if (name[0] == '@') modifier = lalt, name = name.substr(1);
    Bytes key;
    if (name.size() == 1) key = press_release(scan_of(name[0]), false);
    else {
        bool found = false;
        for (const NamedKey& k : named_keys)
            if (name == k.name) key = press_release(k.make, k.grey), found = true;
        if (!found) ADD_FAILURE() << "no key named " << name;
    }
    return modifier ? with_modifier(modifier, key) : key;
}

// The strokes of a key string, one entry per key.
inline std::vector<Bytes> strokes(const std::string& keys) {
    std::vector<Bytes> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '{') {
            size_t end = keys.find('}', i + 1);
            out.push_back(named_stroke(keys.substr(i + 1, end - i - 1)));
            i = end;
        } else {
            out.push_back(char_stroke(keys[i]));
        }
    }
    return out;
}

// On the main thread the strokes reach the driver's FIFO at once.
inline void inject(const Bytes& b) { platform::kbd_inject_scan_codes(b.data(), int(b.size())); }

// The text of row y of page 0, and the attribute and character of a cell.
inline std::string screen_row(int y, int from = 0, int count = 80) {
    volatile uint16_t* cells = platform::video_page_cells(0);
    int w = platform::video_geometry().cols;
    std::string s;
    for (int x = from; x < from + count; ++x) s += char(cells[y * w + x] & 0xFF);
    return s;
}
inline uint8_t screen_attr(int x, int y) {
    return uint8_t(platform::video_page_cells(0)[y * platform::video_geometry().cols + x] >> 8);
}
inline std::string padded(const std::string& text, size_t width = 80) {
    return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

}  // namespace kalvo::testing
