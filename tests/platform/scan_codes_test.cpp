/*
 * Feeds terminal input bytes to ScanCodeTranslator and checks the PC scan codes of the key strokes
 * that come out. The translator hands each finished stroke to a KeyStrokeSink; what is still open
 * stays inside it until more bytes, flush or reset settle it. The large table goes through
 * translate, which renders the strokes as text and starts from a fresh translator, so no case
 * depends on the one before. The separate tests work out their expected codes in a loop, or look
 * at what the text leaves out: the typed character, the held count and the pending state.
 */
#include "platform/frontends/scan_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/case_names.h"

namespace kalvo::platform {
namespace {

// Strokes as text: "1D 2D AD 9D | E0 48 E0 C8", a break stroke marked "!".
class TextSink : public KeyStrokeSink {
public:
    // Appends to what earlier strokes left, so the text also shows where one stroke ends and the
    // next begins: LF LF gives "1C 9C | 1C 9C", two strokes, not one of four codes.
    void stroke(const KeyStroke& k) override {
        if (!text.empty()) text += " | ";
        for (int i = 0; i < k.count; ++i) {
            // Room for a space, two hex digits and the terminating zero, which is enough while a
            // code is at most FF.
            char hex[4];
            std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", k.codes[i]);
            text += hex;
        }
        if (k.break_key) text += " !";
    }
    // Stays empty when no stroke arrives, which is how the cases for dropped or unfinished input
    // are told apart.
    std::string text;
};

// Runs one whole input through a new translator. Without the flush an open sequence leaves no
// trace in the result: a lone ESC gives "" and only with flush_at_end gives "01 81".
std::string translate(const std::string& input, bool flush_at_end) {
    ScanCodeTranslator t;
    TextSink sink;
    // The cast keeps bytes from 0x80 up in the range 128 to 255, since plain char may be signed
    // and the UTF-8 cases send such bytes.
    for (char c : input) t.feed(uint8_t(c), sink);
    // Stands for the silence after the last byte. It has to go to the same sink, so that a stroke
    // settled here follows the ones that feed delivered.
    if (flush_at_end) t.flush(sink);
    return sink.text;
}

struct Case {
    const char* what;
    // A std::string and not a char pointer, because the NUL case holds a zero byte that would end
    // a C string at once.
    std::string input;
    bool flush;
    // In the form TextSink writes; an empty string demands that no stroke comes out at all.
    const char* strokes;
};

// Literals are split, as in "\x1B" "A", where the next character is a hex digit, because \x takes
// in as many hex digits as follow. Cases that drop something often end in a plain letter: its "1E
// 9E" shows that the translator took the whole sequence and is ready for the next key. The clamp
// case uses 65538 because in 16 bits it would wrap to 2, and "2~" is Insert, so a wrap would show
// up as a stroke.
const Case cases[] = {
    // characters of the US layout
    {"lower case", "a", false, "1E 9E"},
    {"upper case takes Shift", "A", false, "2A 1E 9E AA"},
    {"digit and its shifted sign", "1!", false, "02 82 | 2A 02 82 AA"},
    {"space", " ", false, "39 B9"},
    {"backslash and bar", "\\|", false, "2B AB | 2A 2B AB AA"},
    {"grave and tilde", "`~", false, "29 A9 | 2A 29 A9 AA"},
    {"quote and double quote", "'\"", false, "28 A8 | 2A 28 A8 AA"},
    // control bytes
    {"CR is Enter", "\r", false, "1C 9C"},
    {"LF is Enter", "\n", false, "1C 9C"},
    {"CR LF is one Enter", "\r\n", false, "1C 9C"},
    {"LF LF is two", "\n\n", false, "1C 9C | 1C 9C"},
    {"CR x LF keeps the LF", "\rx\n", false, "1C 9C | 2D AD | 1C 9C"},
    {"Tab", "\t", false, "0F 8F"},
    {"DEL is Backspace", "\x7F", false, "0E 8E"},
    {"BS is Backspace", "\x08", false, "0E 8E"},
    {"Ctrl+X", "\x18", false, "1D 2D AD 9D"},
    {"Ctrl+A", "\x01", false, "1D 1E 9E 9D"},
    {"NUL is Ctrl+Space", std::string(1, '\0'), false, "1D 39 B9 9D"},
    {"Ctrl+_ without Shift", "\x1F", false, "1D 0C 8C 9D"},
    {"Ctrl-C is Ctrl-Break", "\x03", false, "1D E0 46 E0 C6 9D !"},
    // Escape and Alt
    {"lone ESC after flush", "\x1B", true, "01 81"},
    {"lone ESC waits for flush", "\x1B", false, ""},
    {"ESC ESC is one Escape", "\x1B\x1B", false, "01 81"},
    {"Alt as ESC prefix", "\x1Bx", false, "38 2D AD B8"},
    {"Alt with a shifted key", "\x1B" "A", false, "2A 38 1E 9E B8 AA"},
    {"Alt+Enter", "\x1B\r", false, "38 1C 9C B8"},
    {"Alt+digit", "\x1B" "2", false, "38 03 83 B8"},
    {"Alt with the break key", "\x1B\x03", false, "1D 38 E0 46 E0 C6 B8 9D !"},
    // cursor and editing keys, E0-prefixed
    {"Up", "\x1B[A", false, "E0 48 E0 C8"},
    {"Down", "\x1B[B", false, "E0 50 E0 D0"},
    {"Right", "\x1B[C", false, "E0 4D E0 CD"},
    {"Left", "\x1B[D", false, "E0 4B E0 CB"},
    {"Home", "\x1B[H", false, "E0 47 E0 C7"},
    {"End", "\x1B[F", false, "E0 4F E0 CF"},
    {"SS3 Home", "\x1BOH", false, "E0 47 E0 C7"},
    {"SS3 Up (application cursor)", "\x1BOA", false, "E0 48 E0 C8"},
    {"Home ~", "\x1B[1~", false, "E0 47 E0 C7"},
    {"Insert", "\x1B[2~", false, "E0 52 E0 D2"},
    {"Delete", "\x1B[3~", false, "E0 53 E0 D3"},
    {"End ~", "\x1B[4~", false, "E0 4F E0 CF"},
    {"PageUp", "\x1B[5~", false, "E0 49 E0 C9"},
    {"PageDown", "\x1B[6~", false, "E0 51 E0 D1"},
    {"rxvt Home", "\x1B[7~", false, "E0 47 E0 C7"},
    // modifiers in xterm's parameter
    {"Shift+Right", "\x1B[1;2C", false, "2A E0 4D E0 CD AA"},
    {"Alt+Up", "\x1B[1;3A", false, "38 E0 48 E0 C8 B8"},
    {"Ctrl+Left", "\x1B[1;5D", false, "1D E0 4B E0 CB 9D"},
    {"Ctrl+Shift+Home", "\x1B[1;6H", false, "2A 1D E0 47 E0 C7 9D AA"},
    {"Ctrl+Delete", "\x1B[3;5~", false, "1D E0 53 E0 D3 9D"},
    {"Alt+Insert", "\x1B[2;3~", false, "38 E0 52 E0 D2 B8"},
    {"old-style Ctrl+Up", "\x1BO5A", false, "1D E0 48 E0 C8 9D"},
    {"rxvt Ctrl+Delete", "\x1B[3^", false, "1D E0 53 E0 D3 9D"},
    {"rxvt Shift+Up", "\x1B[a", false, "2A E0 48 E0 C8 AA"},
    {"rxvt Ctrl+Left", "\x1BOd", false, "1D E0 4B E0 CB 9D"},
    {"Shift+Tab", "\x1B[Z", false, "2A 0F 8F AA"},
    // function keys
    {"F1 (SS3)", "\x1BOP", false, "3B BB"},
    {"F4 (SS3)", "\x1BOS", false, "3E BE"},
    {"F5", "\x1B[15~", false, "3F BF"},
    {"F6 after the gap", "\x1B[17~", false, "40 C0"},
    {"F10", "\x1B[21~", false, "44 C4"},
    {"F11", "\x1B[23~", false, "57 D7"},
    {"F12", "\x1B[24~", false, "58 D8"},
    {"Shift+F11", "\x1B[23;2~", false, "2A 57 D7 AA"},
    {"Ctrl+F1", "\x1B[1;5P", false, "1D 3B BB 9D"},
    {"Alt+F10", "\x1B[21;3~", false, "38 44 C4 B8"},
    {"Linux console F1", "\x1B[[A", false, "3B BB"},
    {"Linux console F5", "\x1B[[E", false, "3F BF"},
    // Shift, Ctrl and Alt with the function keys, as xterm-class terminals
    // report them (the modifier in the second parameter: 2 Shift, 3 Alt,
    // 4 Shift+Alt, 5 Ctrl, 6 Shift+Ctrl, 7 Alt+Ctrl, 8 all three)
    {"Shift+F1", "\x1B[1;2P", false, "2A 3B BB AA"},
    {"Alt+F2", "\x1B[1;3Q", false, "38 3C BC B8"},
    {"Shift+Alt+F3", "\x1B[1;4R", false, "2A 38 3D BD B8 AA"},
    {"Ctrl+F4", "\x1B[1;5S", false, "1D 3E BE 9D"},
    {"Shift+Ctrl+F5", "\x1B[15;6~", false, "2A 1D 3F BF 9D AA"},
    {"Alt+Ctrl+F6", "\x1B[17;7~", false, "1D 38 40 C0 B8 9D"},
    {"Shift+Alt+Ctrl+F7", "\x1B[18;8~", false, "2A 1D 38 41 C1 B8 9D AA"},
    {"Shift+F8", "\x1B[19;2~", false, "2A 42 C2 AA"},
    {"Ctrl+F9", "\x1B[20;5~", false, "1D 43 C3 9D"},
    {"Alt+F12", "\x1B[24;3~", false, "38 58 D8 B8"},
    {"Ctrl+F12", "\x1B[24;5~", false, "1D 58 D8 9D"},
    {"Meta as Alt", "\x1B[1;9P", false, "38 3B BB B8"},
    {"old xterm Shift+F1", "\x1BO2P", false, "2A 3B BB AA"},
    {"rxvt F1", "\x1B[11~", false, "3B BB"},
    {"rxvt Ctrl+F2", "\x1B[12^", false, "1D 3C BC 9D"},
    {"rxvt Shift+F5", "\x1B[15$", false, "2A 3F BF AA"},
    {"rxvt Shift+Delete", "\x1B[3$", false, "2A E0 53 E0 D3 AA"},
    // Ctrl with the grey cursor keys, and their keypad twins
    {"Ctrl+Up", "\x1B[1;5A", false, "1D E0 48 E0 C8 9D"},
    {"Ctrl+Down", "\x1B[1;5B", false, "1D E0 50 E0 D0 9D"},
    {"Ctrl+Right", "\x1B[1;5C", false, "1D E0 4D E0 CD 9D"},
    {"Ctrl+End", "\x1B[1;5F", false, "1D E0 4F E0 CF 9D"},
    {"Ctrl+PageDown", "\x1B[6;5~", false, "1D E0 51 E0 D1 9D"},
    {"Ctrl+Right, old form", "\x1B[5C", false, "1D E0 4D E0 CD 9D"},
    {"Ctrl+keypad Left", "\x1BO5t", false, "1D 4B CB 9D"},
    // Alt with a digit: the line editor's page keys
    {"Alt+1", "\x1B" "1", false, "38 02 82 B8"},
    {"Alt+8", "\x1B" "8", false, "38 09 89 B8"},
    {"Alt+0", "\x1B" "0", false, "38 0B 8B B8"},
    {"Alt+a", "\x1B" "a", false, "38 1E 9E B8"},
    {"Alt+Backspace", "\x1B\x7F", false, "38 0E 8E B8"},
    // keypad in application mode
    {"keypad 1 (End)", "\x1BOq", false, "4F CF"},
    {"keypad 2 (Down)", "\x1BOr", false, "50 D0"},
    {"keypad 3 (PageDown)", "\x1BOs", false, "51 D1"},
    {"keypad 4 (Left)", "\x1BOt", false, "4B CB"},
    {"keypad 6 (Right)", "\x1BOv", false, "4D CD"},
    {"keypad 7 (Home)", "\x1BOw", false, "47 C7"},
    {"keypad 8 (Up)", "\x1BOx", false, "48 C8"},
    {"keypad 9 (PageUp)", "\x1BOy", false, "49 C9"},
    {"keypad point (Delete)", "\x1BOn", false, "53 D3"},
    {"keypad Enter", "\x1BOM", false, "E0 1C E0 9C"},
    {"keypad plus", "\x1BOk", false, "4E CE"},
    {"keypad minus", "\x1BOm", false, "4A CA"},
    {"keypad star", "\x1BOj", false, "37 B7"},
    {"keypad slash", "\x1BOo", false, "E0 35 E0 B5"},
    {"keypad 5", "\x1BOu", false, "4C CC"},
    {"keypad 0", "\x1BOp", false, "52 D2"},
    // keypad 5 as the other terminals send it
    {"keypad 5 (CSI E)", "\x1B[E", false, "4C CC"},
    {"keypad 5 (SS3 E)", "\x1BOE", false, "4C CC"},
    {"keypad 5 (CSI G)", "\x1B[G", false, "4C CC"},
    {"Shift+keypad 5", "\x1B[1;2E", false, "2A 4C CC AA"},
    // the editor's other modified keys
    {"Ctrl+Home", "\x1B[1;5H", false, "1D E0 47 E0 C7 9D"},
    {"Ctrl+PageUp", "\x1B[5;5~", false, "1D E0 49 E0 C9 9D"},
    {"Alt+Delete", "\x1B[3;3~", false, "38 E0 53 E0 D3 B8"},
    {"Ctrl+Insert", "\x1B[2;5~", false, "1D E0 52 E0 D2 9D"},
    {"Alt+Down", "\x1B[1;3B", false, "38 E0 50 E0 D0 B8"},
    {"Shift+Down", "\x1B[1;2B", false, "2A E0 50 E0 D0 AA"},
    // keys of the extended reports: modifyOtherKeys and CSI u
    {"Ctrl+Enter (modifyOtherKeys)", "\x1B[27;5;13~", false, "1D 1C 9C 9D"},
    {"Shift+Enter (modifyOtherKeys)", "\x1B[27;2;13~", false, "2A 1C 9C AA"},
    {"Ctrl+Tab (modifyOtherKeys)", "\x1B[27;5;9~", false, "1D 0F 8F 9D"},
    {"Ctrl+Shift+A (modifyOtherKeys)", "\x1B[27;6;65~", false, "2A 1D 1E 9E 9D AA"},
    {"Ctrl+digit (modifyOtherKeys)", "\x1B[27;5;49~", false, "1D 02 82 9D"},
    {"Ctrl+Enter (CSI u)", "\x1B[13;5u", false, "1D 1C 9C 9D"},
    {"Alt+a (CSI u)", "\x1B[97;3u", false, "38 1E 9E B8"},
    {"Escape (CSI u)", "\x1B[27u", false, "01 81"},
    {"Ctrl+Backspace (CSI u)", "\x1B[127;5u", false, "1D 0E 8E 9D"},
    {"Shift+space (CSI u)", "\x1B[32;2u", false, "2A 39 B9 AA"},
    {"CSI u of a key beyond ASCII dropped", "\x1B[57399u" "a", false, "1E 9E"},
    {"modifyOtherKeys beyond ASCII dropped", "\x1B[27;5;233~" "a", false, "1E 9E"},
    {"27 ~ with two numbers is no key", "\x1B[27;5~", false, ""},
    // sequences that are not keys, and unfinished ones
    {"private sequence dropped", "\x1B[?1h" "a", false, "1E 9E"},
    {"mouse-style sequence dropped", "\x1B[<0;3;4M" "a", false, "1E 9E"},
    {"unknown number dropped", "\x1B[99~" "b", false, "30 B0"},
    {"unknown final dropped", "\x1B[1;5y", false, ""},
    {"ESC [ then silence is Alt+[", "\x1B[", true, "38 1A 9A B8"},
    {"ESC O then silence is Alt+O", "\x1BO", true, "2A 38 18 98 B8 AA"},
    {"half a sequence is dropped", "\x1B[1;", true, ""},
    {"ESC inside a sequence restarts", "\x1B[1\x1B[B", false, "E0 50 E0 D0"},
    {"control byte inside a sequence", "\x1B[1\x03", false, "1D E0 46 E0 C6 9D !"},
    {"digits clamp, not wrap", "\x1B[65538~", false, ""},
    // UTF-8 text: non-ASCII characters are dropped whole
    {"two-byte character", "\xC3\xA9", false, ""},
    {"three-byte character then a", "\xE2\x82\xAC" "a", false, "1E 9E"},
    {"four-byte character then a", "\xF0\x9F\x98\x80" "a", false, "1E 9E"},
    {"cut-short sequence keeps next byte", "\xC3" "a", false, "1E 9E"},
    {"stray continuation byte", "\xA9" "a", false, "1E 9E"},
    {"ESC before UTF-8 is Escape", "\x1B\xC3\xA9", false, "01 81"},
};

// Adds no state; the fixture only makes each table row a test of its own, so one failing row does
// not stop the others.
class ScanCodesTable : public ::testing::TestWithParam<Case> {};

TEST_P(ScanCodesTable, TranslatesToStrokes) {
    const Case& c = GetParam();
    // The message carries the row's own wording, which a test name cannot, as GoogleTest allows no
    // spaces or signs there.
    EXPECT_EQ(translate(c.input, c.flush), c.strokes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanCodesTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest wants parameter names that are unique and made of
                             // letters, digits and underscores, so text like "Ctrl+_ without
                             // Shift" cannot be passed on as it stands.
                             return kalvo::testing::case_name(info.param.what, info.index);
                         });

TEST(ScanCodes, EveryPrintableCharacterIsOneKeyStroke) {
    for (int c = 0x20; c <= 0x7E; ++c) {
        // A new translator and sink for each character keep the stroke count at one and let no
        // state run from one character into the next.
        ScanCodeTranslator t;
        struct Count : KeyStrokeSink {
            int strokes = 0;
            KeyStroke last{};
            // Only the latest stroke is kept, so last means something only once the count is known
            // to be one.
            void stroke(const KeyStroke& k) override { ++strokes, last = k; }
        } sink;
        t.feed(uint8_t(c), sink);
        ASSERT_EQ(sink.strokes, 1) << "character " << c;
        // A make and its break, with Shift around it or not.
        int n = sink.last.count;
        // Ends the test on other lengths, because the indexes below are right for these two only.
        ASSERT_TRUE(n == 2 || n == 4) << "character " << c;
        // With two codes the make comes first: 'a' is 1E 9E. With four it sits behind the Shift
        // make: 'A' is 2A 1E 9E AA, so make is at 1 and break at 2.
        uint8_t make = sink.last.codes[n == 2 ? 0 : 1];
        EXPECT_EQ(sink.last.codes[n == 2 ? 1 : 2], make | 0x80) << "character " << c;
        if (n == 4) {
            EXPECT_EQ(sink.last.codes[0], scan::left_shift) << "character " << c;
        }
    }
}

// Every function key with every modifier value xterm sends, against the PC's
// make codes and the modifier bytes around them.
TEST(ScanCodes, EveryFunctionKeyWithEveryModifier) {
    struct FKey {
        const char* plain;   // the unmodified sequence
        const char* prefix;  // the modified one is prefix + ";" + m + final
        char final_byte;
        int make;
    };
    // Written out because neither column runs evenly: the sequence numbers skip 16 and 22, and the
    // make codes jump from 44 for F10 to 57 for F11. F1 to F4 also change form, from ESC O with a
    // letter to ESC [ 1 ; m with the same letter.
    const FKey keys[] = {
        {"\x1BOP", "\x1B[1", 'P', 0x3B}, {"\x1BOQ", "\x1B[1", 'Q', 0x3C},
        {"\x1BOR", "\x1B[1", 'R', 0x3D}, {"\x1BOS", "\x1B[1", 'S', 0x3E},
        {"\x1B[15~", "\x1B[15", '~', 0x3F}, {"\x1B[17~", "\x1B[17", '~', 0x40},
        {"\x1B[18~", "\x1B[18", '~', 0x41}, {"\x1B[19~", "\x1B[19", '~', 0x42},
        {"\x1B[20~", "\x1B[20", '~', 0x43}, {"\x1B[21~", "\x1B[21", '~', 0x44},
        {"\x1B[23~", "\x1B[23", '~', 0x57}, {"\x1B[24~", "\x1B[24", '~', 0x58},
    };
    auto hex = [](int b) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", b);
        return std::string(t);
    };
    for (const FKey& k : keys) {
        // The message starts after the ESC byte, so a failure does not send a live escape sequence
        // to the terminal.
        EXPECT_EQ(translate(k.plain, false), hex(k.make) + " " + hex(k.make | 0x80)) << k.plain + 1;
        for (int m = 2; m <= 8; ++m) {
            // The parameter is one more than a bit set of 1 Shift, 2 Alt and 4 Ctrl. For example,
            // 6 gives 5, which is Shift and Ctrl.
            int bits = m - 1;
            std::string before, after;
            // Makes are appended and breaks put in front, so the modifiers nest and the last one
            // pressed is released first. The tests run in the order Shift, Ctrl, Alt, not in bit
            // order, because that is the order of the codes: m = 8 gives "2A 1D 38 " before the
            // key and " B8 9D AA" after it.
            if (bits & 1) before += "2A ", after = " AA" + after;
            if (bits & 4) before += "1D ", after = " 9D" + after;
            if (bits & 2) before += "38 ", after = " B8" + after;
            std::string want = before + hex(k.make) + " " + hex(k.make | 0x80) + after;
            // One character is enough for the parameter, as m stays below 10. F5 with m = 6
            // becomes ESC [15;6~ and must give "2A 1D 3F BF 9D AA".
            std::string input = std::string(k.prefix) + ";" + char('0' + m) + k.final_byte;
            EXPECT_EQ(translate(input, false), want) << input.substr(1);
        }
    }
}

// What a stroke types into a line: piped input counts its lines by it.
TEST(ScanCodes, StrokesTellWhatTheyType) {
    struct Typed : KeyStrokeSink {
        std::string seen;
        // A stroke that types nothing has typed equal to zero and is written as an underscore, so
        // it still counts in the result.
        void stroke(const KeyStroke& k) override { seen += k.typed ? char(k.typed) : '_'; }
    };
    ScanCodeTranslator t;
    Typed sink;
    for (char c : std::string("a Z~\r\n\n\x1B[D\x1Bx\t\x7F\x03\x01")) t.feed(uint8_t(c), sink);
    // CR LF and the lone LF each type one '\r', so Enter reads the same whichever byte sent it.
    // The six underscores are Left, Alt+x, Tab, Backspace, Ctrl-Break and Ctrl+A.
    EXPECT_EQ(sink.seen, "a Z~\r\r______");
}

// The modifier breaks at a stroke's end are its held codes: the host
// keyboard keeps them back while the program reads the key.
TEST(ScanCodes, TheModifierBreaksAreTheHeldCodes) {
    struct Last : KeyStrokeSink {
        KeyStroke k{};
        void stroke(const KeyStroke& s) override { k = s; }
    };
    const struct {
        const char* input;
        // The number of modifiers down during the key: ESC [1;6H has Shift and Ctrl, so 2, and ESC
        // [1;8P has all three.
        int held;
    } cases[] = {{"a", 0}, {"A", 1}, {"\x18", 1}, {"\x1B[1;6H", 2}, {"\x1B[1;8P", 3},
                 {"\x1B[B", 0}, {"\x03", 1}, {"\x1Bx", 1}};
    for (const auto& c : cases) {
        ScanCodeTranslator t;
        Last sink;
        // Stops at a zero byte, so Ctrl+Space cannot be a case in this list.
        for (const char* p = c.input; *p; ++p) t.feed(uint8_t(*p), sink);
        EXPECT_EQ(sink.k.held, c.held) << c.input + (c.input[0] == 0x1B);
        // Walks the last held codes of the stroke. Ctrl+Shift+Home has eight codes and two held,
        // so positions 6 and 7 are checked, which are 9D and AA.
        for (int i = sink.k.count - sink.k.held; i < sink.k.count; ++i)
            EXPECT_TRUE(sink.k.codes[i] == 0xAA || sink.k.codes[i] == 0x9D || sink.k.codes[i] == 0xB8)
                << c.input + (c.input[0] == 0x1B);
    }
    // This stroke is made without the translator and differs from what byte 03 yields there: it is
    // Ctrl with the C key, 2E AE, and not the break key.
    KeyStroke c = ctrl_c_stroke();
    EXPECT_EQ(std::string(c.codes, c.codes + c.count), "\x1D\x2E\xAE\x9D");
    EXPECT_EQ(c.held, 1);
    EXPECT_FALSE(c.break_key);
}

TEST(ScanCodes, PendingWhileASequenceIsOpen) {
    ScanCodeTranslator t;
    TextSink sink;
    EXPECT_FALSE(t.pending());
    t.feed(0x1B, sink);
    // A lone ESC may be the Escape key or the start of a sequence, so nothing is sent yet.
    EXPECT_TRUE(t.pending());
    t.feed('[', sink);
    t.feed('1', sink);
    EXPECT_TRUE(t.pending());
    // The final byte closes the sequence, and the Home stroke goes out during this call.
    t.feed('~', sink);
    EXPECT_FALSE(t.pending());
    t.feed(0xE2, sink);  // inside a UTF-8 character
    EXPECT_TRUE(t.pending());
    // Unlike flush, reset takes no sink: the open input is discarded and cannot turn into a
    // stroke.
    t.reset();
    EXPECT_FALSE(t.pending());
    // Home from ESC [1~ is the only stroke; the abandoned UTF-8 lead byte added none.
    EXPECT_EQ(sink.text, "E0 47 E0 C7");
}

TEST(ScanCodes, FlushWithNothingPendingDoesNothing) {
    ScanCodeTranslator t;
    TextSink sink;
    t.feed('a', sink);
    // The letter was delivered by feed already, so neither flush may repeat it or add an Escape.
    t.flush(sink);
    t.flush(sink);
    EXPECT_EQ(sink.text, "1E 9E");
}

}  // namespace
}  // namespace kalvo::platform
