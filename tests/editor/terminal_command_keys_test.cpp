// Every command of the editor's key table can be typed at an xterm-class
// terminal: the terminal's bytes through the scan code translator, the
// keyboard controller and the driver with the shipped US layout, to the key
// code that the table matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard_driver.h"
#include "editor/command_keys.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/frontends/scan_codes.h"
#include "tests/support/keyboard_fixture.h"

namespace {

using namespace kalvo;

// Hands each stroke to the keyboard at once, as the host keyboard does in a
// key wait: there the terminal's Ctrl-C is the Ctrl+C key.
class Keyboard : public platform::KeyStrokeSink {
public:
    void stroke(const platform::KeyStroke& k) override {
        // A stroke flagged as a break is replaced by the plain Ctrl+C stroke; without this the
        // table's Ctrl+C entry could not be checked through its terminal byte 0x03.
        platform::KeyStroke s = k.break_key ? platform::ctrl_c_stroke() : k;
        platform::kbd_inject_scan_codes(s.codes, s.count);
    }
};

// Position matters in the table below: entry i is checked against command_keys[i], so a new key
// command needs its sequence at the same index. The array has command_key_count elements: a
// sequence too many does not compile, and one too few leaves empty bytes at the end, which give no
// key code and fail the test.
struct Typed {
    const char* what;
    std::string bytes;
};

// One sequence per table entry, in the table's order.
const Typed table_order[editor::command_key_count] = {
    {"Left", "\x1B[D"},
    {"Right", "\x1B[C"},
    {"Ctrl+Left", "\x1B[1;5D"},
    {"Ctrl+Right", "\x1B[1;5C"},
    {"Up", "\x1B[A"},
    {"Shift+Up", "\x1B[1;2A"},
    {"Down", "\x1B[B"},
    {"Shift+Down", "\x1B[1;2B"},
    {"PgUp", "\x1B[5~"},
    {"PgDn", "\x1B[6~"},
    {"Ctrl+Up", "\x1B[1;5A"},
    {"Ctrl+Down", "\x1B[1;5B"},
    {"Ctrl+PgUp", "\x1B[5;5~"},
    {"Ctrl+PgDn", "\x1B[6;5~"},
    {"Home", "\x1B[H"},
    {"End", "\x1B[F"},
    {"Ctrl+Home", "\x1B[1;5H"},
    {"Ctrl+End", "\x1B[1;5F"},
    {"Enter", "\r"},
    {"Alt+Enter", "\x1B\r"},
    {"Ctrl+Enter (modifyOtherKeys)", "\x1B[27;5;13~"},
    {"Shift+Enter (CSI u)", "\x1B[13;2u"},
    {"Tab", "\t"},
    {"Ins", "\x1B[2~"},
    {"Del", "\x1B[3~"},
    {"Backspace", "\x7F"},
    {"Ctrl+Ins", "\x1B[2;5~"},
    {"Ctrl+Del", "\x1B[3;5~"},
    {"Alt+Del", "\x1B[3;3~"},
    {"Alt+Ins", "\x1B[2;3~"},
    {"Alt+Up", "\x1B[1;3A"},
    {"Alt+Down", "\x1B[1;3B"},
    {"Ctrl+L", "\x0C"},
    {"Ctrl+S", "\x13"},
    {"Ctrl+V", "\x16"},
    {"Ctrl+U", "\x15"},
    {"Ctrl+B", "\x02"},
    {"Ctrl+N", "\x0E"},
    {"Ctrl+T", "\x14"},
    {"Ctrl+Q", "\x11"},
    {"Ctrl+X", "\x18"},
    {"F1", "\x1BOP"}, {"F2", "\x1BOQ"}, {"F3", "\x1BOR"}, {"F4", "\x1BOS"},
    {"F5", "\x1B[15~"}, {"F6", "\x1B[17~"}, {"F7", "\x1B[18~"}, {"F8", "\x1B[19~"},
    {"F9", "\x1B[20~"}, {"F10", "\x1B[21~"},
    {"Shift+F1", "\x1B[1;2P"}, {"Shift+F2", "\x1B[1;2Q"}, {"Shift+F3", "\x1B[1;2R"},
    {"Shift+F4", "\x1B[1;2S"}, {"Shift+F5", "\x1B[15;2~"}, {"Shift+F6", "\x1B[17;2~"},
    {"Shift+F7", "\x1B[18;2~"}, {"Shift+F8", "\x1B[19;2~"}, {"Shift+F9", "\x1B[20;2~"},
    {"Shift+F10", "\x1B[21;2~"},
    {"Ctrl+F1", "\x1B[1;5P"}, {"Ctrl+F2", "\x1B[1;5Q"}, {"Ctrl+F3", "\x1B[1;5R"},
    {"Ctrl+F4", "\x1B[1;5S"}, {"Ctrl+F5", "\x1B[15;5~"}, {"Ctrl+F6", "\x1B[17;5~"},
    {"Ctrl+F7", "\x1B[18;5~"}, {"Ctrl+F8", "\x1B[19;5~"}, {"Ctrl+F9", "\x1B[20;5~"},
    {"Ctrl+F10", "\x1B[21;5~"},
    {"Alt+F1", "\x1B[1;3P"}, {"Alt+F2", "\x1B[1;3Q"}, {"Alt+F3", "\x1B[1;3R"},
    {"Alt+F4", "\x1B[1;3S"}, {"Alt+F5", "\x1B[15;3~"}, {"Alt+F6", "\x1B[17;3~"},
    {"Alt+F7", "\x1B[18;3~"}, {"Alt+F8", "\x1B[19;3~"}, {"Alt+F9", "\x1B[20;3~"},
    {"Alt+F10", "\x1B[21;3~"},
    {"Ctrl+E", "\x05"},
    {"F11", "\x1B[23~"},
    {"Shift+F11", "\x1B[23;2~"},
    {"Ctrl+F11", "\x1B[23;5~"},
    {"Alt+F11", "\x1B[23;3~"},
    {"F12", "\x1B[24~"},
    {"Shift+F12", "\x1B[24;2~"},
    {"Ctrl+F12", "\x1B[24;5~"},
    {"Alt+F12", "\x1B[24;3~"},
    {"keypad 5", "\x1BOE"},
    {"keypad -", "\x1BOm"},
    {"keypad +", "\x1BOk"},
    {"keypad *", "\x1BOj"},
    {"grey /", "\x1BOo"},
    {"Ctrl+F", "\x06"},
    {"Ctrl+R", "\x12"},
    {"Ctrl+A", "\x01"},
    {"Ctrl+C", "\x03"},
    {"Ctrl+Y", "\x19"},
    {"Ctrl+Z", "\x1A"},
};

// Other forms terminals send for some of them, with the entry they reach.
struct Alternative {
    const char* what;
    std::string bytes;
    // Index into command_keys, from 0.
    int entry;
};
// The indices are those of table_order: 90 is keypad 5, 20 Ctrl+Enter, 21 Shift+Enter, 51
// Shift+F1. An entry put into the key table ahead of them shifts them, and they must be changed
// with it.
const Alternative alternatives[] = {
    {"keypad 5 (CSI E)", "\x1B[E", 90},
    {"keypad 5 (Linux console)", "\x1B[G", 90},
    {"keypad 5 (application digits)", "\x1BOu", 90},
    {"Ctrl+Enter (CSI u)", "\x1B[13;5u", 20},
    {"Shift+Enter (modifyOtherKeys)", "\x1B[27;2;13~", 21},
    {"Shift+F1 (old xterm)", "\x1BO2P", 51},
    {"keypad Up matches the grey entry", "\x1BOx", 4},
    {"Ctrl+keypad Home", "\x1BO5w", 16},
    {"Shift+Down (rxvt)", "\x1B[b", 7},
};

class TerminalCommandKeys : public kalvo::testing::UsKeyboard {
protected:
    // Sends the bytes of one key through translator and keyboard and returns the key codes that
    // the driver made of them. A new translator for each call keeps an unfinished sequence from
    // running on into the next key.
    std::vector<uint16_t> type(const std::string& bytes) {
        platform::ScanCodeTranslator translator;
        Keyboard keyboard;
        // One byte at a time, as a unsigned value, so the translator has to recognise a sequence
        // across several calls.
        for (char c : bytes) translator.feed(uint8_t(c), keyboard);
        // After the last byte, so that nothing held back as the possible start of a longer
        // sequence stays in the translator.
        translator.flush(keyboard);
        std::vector<uint16_t> codes;
        uint16_t code;
        while (key_take(code)) codes.push_back(code);
        // The loop above has emptied the driver's queue, so the next call collects its own codes
        // alone.
        return codes;
    }
};

TEST_F(TerminalCommandKeys, EveryEntryOfTheTableHasASequence) {
    for (int i = 0; i < editor::command_key_count; ++i) {
        const Typed& t = table_order[i];
        std::vector<uint16_t> codes = type(t.bytes);
        // Exactly one code: none would mean an unknown sequence, more that a part of it came
        // through as further keys. The ASSERT also guards the codes[0] below.
        ASSERT_EQ(codes.size(), 1u) << t.what;
        // Compares addresses, not codes. A code that an earlier entry also matches would come back
        // as that entry and fail here, which shows a command that cannot be reached.
        EXPECT_EQ(editor::command_for(codes[0]), &editor::command_keys[i])
            << t.what << ": code 0x" << std::hex << codes[0];
    }
}

TEST_F(TerminalCommandKeys, OtherFormsReachTheSameEntries) {
    // Goes by the entry reached and not by equal codes. "\x1B[b" must lead to entry 7, the one
    // that "\x1B[1;2B" reaches in the main table.
    for (const Alternative& a : alternatives) {
        std::vector<uint16_t> codes = type(a.bytes);
        ASSERT_EQ(codes.size(), 1u) << a.what;
        EXPECT_EQ(editor::command_for(codes[0]), &editor::command_keys[a.entry])
            << a.what << ": code 0x" << std::hex << codes[0];
    }
}

}  // namespace
