// From host terminal bytes to PC keyboard scan codes (set 1).
//
// The keyboard driver reads its keys as a PC keyboard controller delivers
// them: a make byte on press, the same byte with bit 7 set on release, and
// 0xE0 before each byte of the grey keys (cursor block, editing block, right
// Ctrl/Alt, keypad Enter and /). A terminal sends characters and escape
// sequences instead; this translator turns each into the key strokes a US
// keyboard would send for it, modifiers included:
//
//   "A"          2A 1E 9E AA                      Shift, a, Shift released
//   ESC [ 1;5D   1D E0 4B E0 CB 9D                Ctrl+grey Left
//   ESC x        38 2D AD B8                      Alt as an ESC prefix
//   0x18         1D 2D AD 9D                      Ctrl+X
//   0x03         1D E0 46 E0 C6 9D                Ctrl-Break, the break key
//   ESC [ 13;5u  1D 1C 9C 9D                      Ctrl+Enter (CSI u)
//
// The modifier breaks at the end of a stroke are counted in its `held`
// field: the host keyboard holds them back until the program has read the
// key (host_keyboard.h), since a terminal reports a modifier only together
// with its key and a program may ask whether Shift is down while it handles
// that key.
//
// Decisions a terminal leaves open:
// - CR and LF are both Enter; LF right after CR is the same Enter (files
//   and pastes with CR LF lines type one Enter per line).
// - A lone ESC is Escape once flush() says no more bytes are coming for now
//   (the caller flushes after a short silence or at the end of input). ESC
//   ESC is one Escape, so a script can write Escape followed by any byte.
// - Bytes 0x80..0xFF are UTF-8 text. A US keyboard cannot type any
//   non-ASCII character, and the driver has no Alt+keypad composition (its
//   key table gives one code per key and modifier class), so such
//   characters are dropped, whole sequences at a time.
// - Keys that only a terminal's extended keyboard reports tell their key as
//   a character code with xterm's modifier parameter: "ESC [ 27 ; m ; c ~"
//   (xterm's modifyOtherKeys) and "ESC [ c ; m u" (CSI u). The character's
//   key on the US layout gets the modifiers (13 Enter, 9 Tab, 27 Escape, 8
//   and 127 Backspace, 32 the space bar, printable ASCII its key).
// - Unknown or malformed escape sequences are dropped.
//
// Pure: no I/O, no allocation; one translator per input source.
#pragma once
#include <cstdint>

namespace kalvo::platform {

namespace scan {
// Make codes of set 1 that the translator itself needs by name.
constexpr uint8_t e0_prefix = 0xE0;
constexpr uint8_t release_bit = 0x80;
constexpr uint8_t left_shift = 0x2A;
constexpr uint8_t left_ctrl = 0x1D;
constexpr uint8_t left_alt = 0x38;
constexpr uint8_t break_key = 0x46;  // E0 46: Ctrl-Break, as a PC sends it
}  // namespace scan

// The scan code bytes of one key stroke: modifier makes, the key's make and
// break, the modifier breaks in reverse order.
struct KeyStroke {
    // Shift, Ctrl and Alt around an E0 key: 3 + 2 + 2 + 3 bytes.
    static constexpr int max_codes = 10;
    uint8_t codes[max_codes];
    uint8_t count;
    bool break_key;  // the stroke carries the break key
    // What the stroke types into a line: the character (0x20..0x7E) of a
    // character byte, '\r' for Enter from CR or LF, 0 for anything else
    // (escape sequences, control keys, Escape). Piped input counts its lines
    // by it.
    uint8_t typed;
    // The last `held` codes are the modifier breaks (0..3).
    uint8_t held;
};

// The Ctrl+C key itself (Ctrl, C make and break, Ctrl break: the layout's
// Ctrl code 0x0003), which a terminal's 0x03 stands for while the system
// waits for a key (host_keyboard.h).
KeyStroke ctrl_c_stroke();

class KeyStrokeSink {
public:
    virtual void stroke(const KeyStroke& k) = 0;

protected:
    ~KeyStrokeSink() = default;
};

class ScanCodeTranslator {
public:
    // Takes the next input byte; finished key strokes go to out.
    void feed(uint8_t byte, KeyStrokeSink& out);
    // No more bytes for now: a pending lone ESC becomes Escape (ESC [ and
    // ESC O become Alt+[ and Alt+O); an unfinished sequence is dropped.
    void flush(KeyStrokeSink& out);
    // True while bytes are held back waiting for the rest of a sequence.
    bool pending() const { return state_ != State::ground; }
    void reset();

private:
    enum class State : uint8_t { ground, escape, csi, ss3, linux_fkey, utf8 };
    // xterm sends at most two numbers (key, modifier); room for a few more
    // keeps longer sequences parseable so they can be recognised and dropped.
    static constexpr int max_params = 4;

    void ground(uint8_t byte, KeyStrokeSink& out);
    void escape(uint8_t byte, KeyStrokeSink& out);
    void sequence(uint8_t byte, KeyStrokeSink& out);
    void finish_sequence(uint8_t final_byte, KeyStrokeSink& out);
    void start_sequence(State s);

    State state_ = State::ground;
    bool after_cr_ = false;
    bool odd_bytes_ = false;  // private markers or intermediates: not a key
    uint8_t utf8_left_ = 0;
    uint8_t param_count_ = 0;  // parameters started so far
    uint16_t params_[max_params] = {};
};

}  // namespace kalvo::platform
