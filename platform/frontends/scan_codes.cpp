#include "platform/frontends/scan_codes.h"

namespace kalvo::platform {
namespace {

// A key and the modifiers held around it.
struct Key {
    uint8_t make = 0;  // 0: no key
    uint8_t flags = 0;
};
constexpr uint8_t grey = 0x01;   // sent with the E0 prefix
constexpr uint8_t shift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t breaks = 0x10;  // the break key
constexpr uint8_t modifiers = shift | ctrl | alt;

constexpr Key key(uint8_t make, uint8_t flags = 0) { return Key{make, flags}; }

// Make codes of the keys that escape sequences and control bytes name.
namespace mk {
constexpr uint8_t escape = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C,
                  space = 0x39, digit6 = 0x07, minus = 0x0C, rbracket = 0x1B,
                  backslash = 0x2B, f1 = 0x3B, f11 = 0x57, f12 = 0x58,
                  home = 0x47, up = 0x48, pgup = 0x49, pad_minus = 0x4A,
                  left = 0x4B, pad5 = 0x4C, right = 0x4D, pad_plus = 0x4E,
                  end = 0x4F, down = 0x50, pgdn = 0x51, ins = 0x52, del = 0x53,
                  pad_star = 0x37, slash = 0x35, comma = 0x33;
}  // namespace mk

// The US layout: the characters of each key row unshifted and shifted, and
// the make code of the row's first key (each row's keys are consecutive).
struct Row {
    const char* plain;
    const char* shifted;
    uint8_t first_make;
};
constexpr Row us_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

struct AsciiTable {
    Key keys[0x80];
};

constexpr AsciiTable make_ascii_table() {
    AsciiTable t{};
    for (const Row& row : us_rows) {
        for (int i = 0; row.plain[i]; ++i) {
            t.keys[uint8_t(row.plain[i])] = key(uint8_t(row.first_make + i));
            t.keys[uint8_t(row.shifted[i])] = key(uint8_t(row.first_make + i), shift);
        }
    }
    t.keys[' '] = key(mk::space);
    // Control bytes are Ctrl with the letter (0x01 = Ctrl+A) ...
    for (int c = 0x01; c <= 0x1A; ++c) t.keys[c] = key(t.keys['a' + c - 1].make, ctrl);
    // ... except those a terminal sends for keys of their own.
    t.keys[0x00] = key(mk::space, ctrl);   // Ctrl+Space
    t.keys[0x03] = key(scan::break_key, grey | ctrl | breaks);
    t.keys[0x08] = key(mk::backspace);
    t.keys[0x09] = key(mk::tab);
    t.keys[0x0A] = key(mk::enter);
    t.keys[0x0D] = key(mk::enter);
    t.keys[0x1C] = key(mk::backslash, ctrl);
    t.keys[0x1D] = key(mk::rbracket, ctrl);
    // Ctrl+^ and Ctrl+_ are typed without Shift: with Shift held the driver
    // would pick the key's Shift code instead of its Ctrl code.
    t.keys[0x1E] = key(mk::digit6, ctrl);
    t.keys[0x1F] = key(mk::minus, ctrl);
    t.keys[0x7F] = key(mk::backspace);
    return t;
}
constexpr AsciiTable ascii = make_ascii_table();

// Keys of "ESC [ n ~" (VT220, xterm; 7 and 8 are rxvt's Home and End).
struct NumberedKey {
    uint8_t number;
    Key key;
};
constexpr NumberedKey tilde_keys[] = {
    {1, key(mk::home, grey)},      {2, key(mk::ins, grey)},     {3, key(mk::del, grey)},
    {4, key(mk::end, grey)},       {5, key(mk::pgup, grey)},    {6, key(mk::pgdn, grey)},
    {7, key(mk::home, grey)},      {8, key(mk::end, grey)},     {11, key(mk::f1)},
    {12, key(mk::f1 + 1)},         {13, key(mk::f1 + 2)},       {14, key(mk::f1 + 3)},
    {15, key(mk::f1 + 4)},         {17, key(mk::f1 + 5)},       {18, key(mk::f1 + 6)},
    {19, key(mk::f1 + 7)},         {20, key(mk::f1 + 8)},       {21, key(mk::f1 + 9)},
    {23, key(mk::f11)},            {24, key(mk::f12)},
};

// Keys named by the final byte of "ESC [ ..." and "ESC O ...": those both
// forms share, then each form's own.
struct FinalKey {
    char final_byte;
    Key key;
};
constexpr FinalKey shared_final_keys[] = {
    {'A', key(mk::up, grey)},    {'B', key(mk::down, grey)},  {'C', key(mk::right, grey)},
    {'D', key(mk::left, grey)},  {'H', key(mk::home, grey)},  {'F', key(mk::end, grey)},
    {'E', key(mk::pad5)},        {'P', key(mk::f1)},          {'Q', key(mk::f1 + 1)},
    {'R', key(mk::f1 + 2)},      {'S', key(mk::f1 + 3)},
};
constexpr FinalKey csi_keys[] = {
    {'Z', key(mk::tab, shift)},
    {'G', key(mk::pad5)},  // keypad 5 of the Linux console and PuTTY
    // rxvt's Shift+arrows
    {'a', key(mk::up, grey | shift)},    {'b', key(mk::down, grey | shift)},
    {'c', key(mk::right, grey | shift)}, {'d', key(mk::left, grey | shift)},
};
constexpr FinalKey ss3_keys[] = {
    // the keypad in application mode
    {'M', key(mk::enter, grey)}, {'j', key(mk::pad_star)},    {'k', key(mk::pad_plus)},
    {'l', key(mk::comma)},       {'m', key(mk::pad_minus)},   {'n', key(mk::del)},
    {'o', key(mk::slash, grey)}, {'p', key(mk::ins)},         {'q', key(mk::end)},
    {'r', key(mk::down)},        {'s', key(mk::pgdn)},        {'t', key(mk::left)},
    {'u', key(mk::pad5)},        {'v', key(mk::right)},       {'w', key(mk::home)},
    {'x', key(mk::up)},          {'y', key(mk::pgup)},
    // rxvt's Ctrl+arrows
    {'a', key(mk::up, grey | ctrl)},    {'b', key(mk::down, grey | ctrl)},
    {'c', key(mk::right, grey | ctrl)}, {'d', key(mk::left, grey | ctrl)},
};

// The key number that introduces xterm's modifyOtherKeys reports.
constexpr uint16_t modify_other_keys = 27;

// Linux console: "ESC [ [ A" .. "ESC [ [ E" are F1 .. F5.
constexpr char linux_fkey_first = 'A', linux_fkey_last = 'E';

template <int N>
Key find_final(const FinalKey (&own)[N], uint8_t final_byte) {
    for (const FinalKey& f : shared_final_keys)
        if (uint8_t(f.final_byte) == final_byte) return f.key;
    for (const FinalKey& f : own)
        if (uint8_t(f.final_byte) == final_byte) return f.key;
    return Key{};
}

Key find_numbered(uint16_t number) {
    for (const NumberedKey& n : tilde_keys)
        if (n.number == number) return n.key;
    return Key{};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta as Alt).
uint8_t xterm_modifiers(uint16_t m) {
    if (m < 2) return 0;
    unsigned bits = m - 1u;
    uint8_t f = 0;
    if (bits & 1) f |= shift;
    if (bits & 2) f |= alt;
    if (bits & 4) f |= ctrl;
    if (bits & 8) f |= alt;
    return f;
}

class StrokeBuilder {
public:
    StrokeBuilder(bool break_key, uint8_t typed) {
        s_.count = 0, s_.break_key = break_key, s_.typed = typed, s_.held = 0;
    }
    void code(uint8_t c) {
        if (s_.count < KeyStroke::max_codes) s_.codes[s_.count++] = c;
    }
    void key_code(uint8_t make, bool e0, bool released) {
        if (e0) code(scan::e0_prefix);
        code(released ? uint8_t(make | scan::release_bit) : make);
    }
    // The codes from here on are the modifier breaks.
    void mark_held() { held_from_ = s_.count; }
    KeyStroke stroke() const {
        KeyStroke s = s_;
        s.held = uint8_t(s.count - held_from_);
        return s;
    }

private:
    KeyStroke s_;
    uint8_t held_from_ = 0;
};

KeyStroke stroke_of(Key k, uint8_t typed) {
    StrokeBuilder b(k.flags & breaks, typed);
    if (k.flags & shift) b.code(scan::left_shift);
    if (k.flags & ctrl) b.code(scan::left_ctrl);
    if (k.flags & alt) b.code(scan::left_alt);
    b.key_code(k.make, k.flags & grey, false);
    b.key_code(k.make, k.flags & grey, true);
    b.mark_held();
    if (k.flags & alt) b.code(scan::left_alt | scan::release_bit);
    if (k.flags & ctrl) b.code(scan::left_ctrl | scan::release_bit);
    if (k.flags & shift) b.code(scan::left_shift | scan::release_bit);
    return b.stroke();
}

void emit(Key k, KeyStrokeSink& out, uint8_t typed = 0) {
    if (k.make != 0) out.stroke(stroke_of(k, typed));
}

Key with(Key k, uint8_t extra) {
    k.flags |= extra & modifiers;
    return k;
}

constexpr uint8_t esc = 0x1B, cr = 0x0D, lf = 0x0A;

// The key of a character code in the extended keyboard reports (CSI u,
// modifyOtherKeys): control keys by their own codes, printable ASCII as
// typed; no key for anything else.
Key unicode_key(uint16_t code) {
    switch (code) {
        case 0x08:
        case 0x7F: return key(mk::backspace);
        case 0x09: return key(mk::tab);
        case 0x0D: return key(mk::enter);
        case 0x1B: return key(mk::escape);
    }
    return code >= 0x20 && code < 0x7F ? ascii.keys[code] : Key{};
}

// Length of a UTF-8 sequence from its lead byte; 0 for a stray byte.
uint8_t utf8_continuations(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return 0;
}

}  // namespace

KeyStroke ctrl_c_stroke() { return stroke_of(with(ascii.keys['c'], ctrl), 0); }

void ScanCodeTranslator::reset() {
    state_ = State::ground;
    after_cr_ = false;
    utf8_left_ = 0;
}

void ScanCodeTranslator::feed(uint8_t byte, KeyStrokeSink& out) {
    switch (state_) {
    case State::ground: ground(byte, out); break;
    case State::escape: escape(byte, out); break;
    case State::csi:
    case State::ss3:
    case State::linux_fkey: sequence(byte, out); break;
    case State::utf8:
        if ((byte & 0xC0) == 0x80) {
            if (--utf8_left_ == 0) state_ = State::ground;
        } else {  // a sequence cut short: the byte starts afresh
            state_ = State::ground;
            ground(byte, out);
        }
        break;
    }
}

void ScanCodeTranslator::flush(KeyStrokeSink& out) {
    State was = state_;
    bool bare = param_count_ == 0 && !odd_bytes_;
    state_ = State::ground;
    if (was == State::escape) emit(key(mk::escape), out);
    else if (was == State::csi && bare) emit(with(ascii.keys['['], alt), out);
    else if (was == State::ss3 && bare) emit(with(ascii.keys['O'], alt), out);
}

void ScanCodeTranslator::ground(uint8_t byte, KeyStrokeSink& out) {
    bool follows_cr = after_cr_;
    after_cr_ = byte == cr;
    if (byte == lf && follows_cr) return;
    if (byte == esc) {
        state_ = State::escape;
        return;
    }
    if (byte >= 0x80) {
        utf8_left_ = utf8_continuations(byte);
        if (utf8_left_) state_ = State::utf8;
        return;
    }
    uint8_t typed = byte == cr || byte == lf ? cr : byte >= 0x20 && byte < 0x7F ? byte : 0;
    emit(ascii.keys[byte], out, typed);
}

void ScanCodeTranslator::escape(uint8_t byte, KeyStrokeSink& out) {
    state_ = State::ground;
    after_cr_ = false;
    if (byte == esc) return emit(key(mk::escape), out);
    if (byte == '[') return start_sequence(State::csi);
    if (byte == 'O') return start_sequence(State::ss3);
    if (byte >= 0x80) {
        emit(key(mk::escape), out);
        return ground(byte, out);
    }
    emit(with(ascii.keys[byte], alt), out);
}

void ScanCodeTranslator::start_sequence(State s) {
    state_ = s;
    odd_bytes_ = false;
    param_count_ = 0;
    for (uint16_t& p : params_) p = 0;
}

void ScanCodeTranslator::sequence(uint8_t byte, KeyStrokeSink& out) {
    if (state_ == State::linux_fkey) {
        state_ = State::ground;
        if (byte >= linux_fkey_first && byte <= linux_fkey_last)
            emit(key(uint8_t(mk::f1 + (byte - linux_fkey_first))), out);
        return;
    }
    if (byte == '[' && state_ == State::csi && param_count_ == 0 && !odd_bytes_) {
        state_ = State::linux_fkey;
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ <= max_params) {
            uint16_t& p = params_[param_count_ - 1];
            // Key numbers and modifiers are small; clamping keeps a long
            // digit run from wrapping into a valid number.
            p = p > 999 ? 9999 : uint16_t(p * 10 + (byte - '0'));
        }
        return;
    }
    if (byte == ';') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ <= max_params) ++param_count_;
        return;
    }
    // rxvt ends its Shift forms with '$', a byte that is otherwise an
    // intermediate: no key sequence has one.
    if (byte == '$' && state_ == State::csi) return finish_sequence(byte, out);
    if (byte >= 0x20 && byte <= 0x3F) {  // private markers, intermediates
        odd_bytes_ = true;
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) return finish_sequence(byte, out);
    // A control byte inside a sequence: the sequence is abandoned and the
    // byte counts on its own (ESC starts the next sequence).
    state_ = State::ground;
    ground(byte, out);
}

void ScanCodeTranslator::finish_sequence(uint8_t final_byte, KeyStrokeSink& out) {
    State was = state_;
    state_ = State::ground;
    if (odd_bytes_ || param_count_ > max_params) return;
    Key k;
    uint8_t mods = 0;
    if (was == State::csi && final_byte == '~' && params_[0] == modify_other_keys &&
        param_count_ == 3) {  // ESC [ 27 ; m ; c ~
        k = unicode_key(params_[2]);
        mods = xterm_modifiers(params_[1]);
    } else if (was == State::csi && final_byte == 'u') {  // ESC [ c ; m u
        k = unicode_key(params_[0]);
        mods = xterm_modifiers(params_[1]);
    } else if (was == State::csi && (final_byte == '~' || final_byte == '^' || final_byte == '$' ||
                                     final_byte == '@')) {
        k = find_numbered(params_[0]);
        mods = xterm_modifiers(params_[1]);
        if (final_byte == '^') mods |= ctrl;        // rxvt
        if (final_byte == '$') mods |= shift;       // rxvt
        if (final_byte == '@') mods |= ctrl | shift;
    } else {
        k = was == State::csi ? find_final(csi_keys, final_byte) : find_final(ss3_keys, final_byte);
        // "ESC [ 1 ; 5 A" and the older "ESC [ 5 A" / "ESC O 5 A" forms.
        mods = xterm_modifiers(param_count_ >= 2 ? params_[1] : params_[0]);
    }
    emit(with(k, mods), out);
}

}  // namespace kalvo::platform
