// What a key typed at a terminal (or written into piped input) becomes for a
// program: the terminal's bytes through the scan code translator, the
// keyboard controller and the driver with the shipped US layout, to the key
// code that `key` returns and the line editor and the editor compare with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard_driver.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/frontends/scan_codes.h"
#include "tests/support/case_names.h"
#include "tests/support/keyboard_fixture.h"

namespace {

using namespace kalvo;

// Hands each stroke to the keyboard at once: on the main thread the bytes
// go through IRQ 1 before the call returns.
class Keyboard : public platform::KeyStrokeSink {
public:
    void stroke(const platform::KeyStroke& k) override {
        platform::kbd_inject_scan_codes(k.codes, k.count);
    }
};

struct TypedKey {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> codes;
};

const TypedKey keys[] = {
    // characters and control keys
    {"a", "a", {'a'}},
    {"A", "A", {'A'}},
    {"Enter", "\r", {0x0D}},
    {"Backspace as DEL", "\x7F", {0x08}},
    {"Tab", "\t", {0x09}},
    {"Escape", "\x1B\x1B", {0x1B}},
    {"Ctrl+A", "\x01", {0x01}},
    {"Ctrl+X", "\x18", {0x18}},
    {"Shift+Tab", "\x1B[Z", {0x020F}},
    // the grey cursor and editing block: E0 keys, 0x80 in the code
    {"Home", "\x1B[H", {0x01C7}},
    {"End", "\x1B[F", {0x01CF}},
    {"Left", "\x1B[D", {0x01CB}},
    {"Right", "\x1B[C", {0x01CD}},
    {"Up", "\x1B[A", {0x01C8}},
    {"Down", "\x1B[B", {0x01D0}},
    {"Insert", "\x1B[2~", {0x01D2}},
    {"Delete", "\x1B[3~", {0x01D3}},
    {"PageUp", "\x1B[5~", {0x01C9}},
    {"PageDown", "\x1B[6~", {0x01D1}},
    {"Home in application cursor mode", "\x1BOH", {0x01C7}},
    // Ctrl with the arrows: the line editor's word jumps
    {"Ctrl+Left", "\x1B[1;5D", {0x04CB}},
    {"Ctrl+Right", "\x1B[1;5C", {0x04CD}},
    {"Ctrl+Up", "\x1B[1;5A", {0x04C8}},
    {"Shift+Right", "\x1B[1;2C", {0x02CD}},
    // the keypad (application mode): no E0, the cursor functions
    {"keypad Home", "\x1BOw", {0x0147}},
    {"keypad End", "\x1BOq", {0x014F}},
    {"keypad Left", "\x1BOt", {0x014B}},
    {"keypad Right", "\x1BOv", {0x014D}},
    {"keypad Insert", "\x1BOp", {0x0152}},
    {"keypad Delete", "\x1BOn", {0x0153}},
    {"keypad 5", "\x1BOu", {0x014C}},
    {"keypad plus (KEY_+)", "\x1BOk", {0x014E}},
    {"keypad minus (KEY_-)", "\x1BOm", {0x014A}},
    {"keypad Enter", "\x1BOM", {0x0D}},
    {"Ctrl+keypad Left", "\x1BO5t", {0x044B}},
    // function keys: the layout's own codes for Shift, Ctrl and Alt
    {"F1", "\x1BOP", {0x013B}},
    {"F10", "\x1B[21~", {0x0144}},
    {"F11", "\x1B[23~", {0x0145}},
    {"F12", "\x1B[24~", {0x0146}},
    {"Shift+F1", "\x1B[1;2P", {0x0254}},
    {"Ctrl+F1", "\x1B[1;5P", {0x045E}},
    {"Alt+F1", "\x1B[1;3P", {0x0868}},
    {"Shift+F5", "\x1B[15;2~", {0x0258}},
    {"Ctrl+F10", "\x1B[21;5~", {0x0467}},
    {"Alt+F10", "\x1B[21;3~", {0x0871}},
    {"Shift+F12", "\x1B[24;2~", {0x0246}},
    {"Ctrl+F11", "\x1B[23;5~", {0x0445}},
    {"Alt+F12", "\x1B[24;3~", {0x0846}},
    {"Shift+Ctrl+F1: Shift wins", "\x1B[1;6P", {0x0254}},
    {"Ctrl+Alt+F2: Ctrl wins", "\x1B[1;7Q", {0x045F}},
    // Alt with a letter or a digit: the fkeys KEY_ALT_x codes, the line
    // editor's page keys and its exit key
    {"Alt+A", "\x1B" "a", {0x081E}},
    {"Alt+X", "\x1B" "x", {0x082D}},
    {"Alt+1", "\x1B" "1", {0x0802}},
    {"Alt+8", "\x1B" "8", {0x0809}},
    {"Alt+Enter", "\x1B\r", {0x081C}},
    // several keys in a row
    {"a word and its edit", "ab\x1B[D\x1B[3~\r", {'a', 'b', 0x01CB, 0x01D3, 0x0D}},
};

class TerminalKeys : public kalvo::testing::UsKeyboard, public ::testing::WithParamInterface<TypedKey> {};

TEST_P(TerminalKeys, ReachTheProgramAsTheirKeyCodes) {
    const TypedKey& k = GetParam();
    platform::ScanCodeTranslator translator;
    Keyboard keyboard;
    for (char c : k.bytes) translator.feed(uint8_t(c), keyboard);
    std::vector<uint16_t> codes;
    uint16_t code;
    while (key_take(code)) codes.push_back(code);
    EXPECT_EQ(codes, k.codes) << k.what;
    // Every modifier let go again.
    EXPECT_EQ(shift_state() | ctrl_state() | alt_state(), 0) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Sequences, TerminalKeys, ::testing::ValuesIn(keys),
                         [](const ::testing::TestParamInfo<TypedKey>& info) {
                             return kalvo::testing::case_name(info.param.what, info.index);
                         });

}  // namespace
