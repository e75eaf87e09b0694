// The keyboard driver fed with scan codes on port 60h: translation through a
// small key table, the modifier classes and the synthesized codes, the E0
// keys, the FIFO's limit, the key states and the break key.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "kernel/system_vars.h"
#include "platform/devices/irq.h"
#include "platform/frontends/host_keyboard.h"

namespace {

using namespace kalvo;
using Bytes = std::vector<uint8_t>;
using Codes = std::vector<uint16_t>;

constexpr uint16_t none = key_code_none;

// Records 0..6 in their roles, then a few ordinary keys.
enum : int { rec_a = 7, rec_f1, rec_grey_ins, rec_pad_ins, rec_b, rec_terminator };
// The order must agree with the enum above, since a record is known by its index. The high byte of
// the scan field is E0 for keys sent with that prefix. The four codes are for the key alone, with
// Shift, with Ctrl and with Alt; none lets the driver make up a code. A scan field of zero ends
// the table.
const KeyRecord test_table[] = {
    {"BREAK", 0xE046, {none, none, none, none}},
    {"LSHIFT", 0x002A, {none, none, none, none}},
    {"RSHIFT", 0x0036, {none, none, none, none}},
    {"LCTRL", 0x001D, {none, none, none, none}},
    {"RCTRL", 0xE01D, {none, none, none, none}},
    {"LALT", 0x0038, {none, none, none, none}},
    {"RALT", 0xE038, {none, none, none, none}},
    {"A", 0x001E, {'a', 'A', 0x01, none}},
    {"F1", 0x003B, {none, none, none, none}},
    {"INS", 0xE052, {none, none, none, none}},
    {"N-0", 0x0052, {none, none, none, none}},
    {"B", 0x0030, {'b', 'B', 0x02, 0x0830}},
    {"", 0, {0, 0, 0, 0}},
};

// Scan code set 1 bytes.
namespace sc {
// A release is the make code with the top bit set: 1E for a pressed, 9E for a released.
constexpr uint8_t e0 = 0xE0, rel = 0x80;
// Left and right Ctrl share one code, as do the two Alt keys; the right one is told apart by an E0
// in front. The Shift keys have codes of their own.
constexpr uint8_t lshift = 0x2A, rshift = 0x36, ctrl = 0x1D, alt = 0x38;
constexpr uint8_t a = 0x1E, b = 0x30, q = 0x10, f1 = 0x3B, ins = 0x52, brk = 0x46;
}  // namespace sc

// The break hook of the tests: counts the presses and says whether the
// break was taken at once.
int break_presses = 0;
bool break_taken = true;
// The result steers the driver: true makes it empty the FIFO, false makes it keep the codes
// already queued.
bool count_break(platform::IrqContext&) {
    ++break_presses;
    return break_taken;
}

// Drives the real interrupt path: scan codes are injected, the driver translates them through the
// table, and the tests take the results from the FIFO. The table, break variables, hook and driver
// are global, so they are set afresh around each test.
class KeyboardDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the start of the driver's table is overwritten. The terminator is copied with it,
        // and lookups end there, before any records left behind it.
        std::memcpy(key_table, test_table, sizeof test_table);
        sys.BreakCounter = 0;
        sys.BreakPending = 0;
        break_presses = 0;
        break_taken = true;
        set_break_key_action(count_break);
        keyboard_remove();  // a system booted by an earlier test left its driver installed
        // Installing after a removal also clears the FIFO and the held keys, so a test begins with
        // no key down.
        keyboard_install();
    }
    void TearDown() override {
        keyboard_remove();
        // A null action brings back the system's own hook, so that the counting one does not stay
        // active for other tests.
        set_break_key_action(nullptr);
        sys.BreakCounter = 0;
        sys.BreakPending = 0;
    }

    static void send(const Bytes& bytes) { platform::kbd_inject_scan_codes(bytes.data(), int(bytes.size())); }
    // Takes the codes oldest first until none is left, so a second call gives only what was queued
    // since.
    static Codes drain() {
        Codes out;
        uint16_t c;
        while (key_take(c)) out.push_back(c);
        return out;
    }
    // Nothing left in service: every interrupt was acknowledged.
    static uint8_t keyboard_in_service() {
        platform::pic_write(0x20, 0x0B);  // OCW3: read the in-service register
        uint8_t isr = platform::pic_read(0x20);
        // Puts the controller back to reading its request register.
        platform::pic_write(0x20, 0x0A);
        // Bit 1 belongs to IRQ 1, the keyboard. It stays set as long as the interrupt has not been
        // acknowledged.
        return isr & 0x02;
    }
};

struct Typed {
    const char* what;
    Bytes bytes;
    Codes codes;
};

// A made-up code has the scan code in its low byte, with bit 7 set for an E0 key, and the modifier
// class in its high byte: 01 for none, 02 Shift, 04 Ctrl, 08 Alt. Grey Insert thus gives 52 + 80 =
// D2 and the code 0x01D2, keypad Insert 0x0152. With several modifiers down, Shift goes before
// Ctrl and Ctrl before Alt.
const Typed typed[] = {
    {"a", {sc::a, sc::a | sc::rel}, {'a'}},
    {"left Shift+a", {sc::lshift, sc::a, sc::a | sc::rel, sc::lshift | sc::rel}, {'A'}},
    {"right Shift+a", {sc::rshift, sc::a, sc::a | sc::rel, sc::rshift | sc::rel}, {'A'}},
    {"Ctrl+a", {sc::ctrl, sc::a, sc::a | sc::rel, sc::ctrl | sc::rel}, {0x01}},
    {"right Ctrl+a", {sc::e0, sc::ctrl, sc::a, sc::e0, sc::ctrl | sc::rel}, {0x01}},
    {"Alt+a, no Alt code", {sc::alt, sc::a, sc::alt | sc::rel}, {0x081E}},
    {"Alt+b, its own Alt code", {sc::alt, sc::b, sc::alt | sc::rel}, {0x0830}},
    {"right Alt+a", {sc::e0, sc::alt, sc::a, sc::e0, sc::alt | sc::rel}, {0x081E}},
    {"F1", {sc::f1, sc::f1 | sc::rel}, {0x013B}},
    {"Shift+F1", {sc::lshift, sc::f1, sc::lshift | sc::rel}, {0x023B}},
    {"Shift+Ctrl+F1: Shift wins", {sc::ctrl, sc::lshift, sc::f1}, {0x023B}},
    {"Ctrl+Alt+F1: Ctrl wins", {sc::alt, sc::ctrl, sc::f1}, {0x043B}},
    {"Alt+F1", {sc::alt, sc::f1}, {0x083B}},
    {"grey Insert", {sc::e0, sc::ins, sc::e0, sc::ins | sc::rel}, {0x01D2}},
    {"keypad Insert", {sc::ins, sc::ins | sc::rel}, {0x0152}},
    {"Shift+grey Insert", {sc::lshift, sc::e0, sc::ins}, {0x02D2}},
    {"a key that is not in the table", {sc::q, sc::q | sc::rel}, {}},
    {"E0 before an ordinary key's code: another key", {sc::e0, sc::a}, {}},
    {"the keyboard's fake Shift (E0 2A) leaves Shift up", {sc::e0, sc::lshift, sc::a}, {'a'}},
    {"Shift released before the key", {sc::lshift, sc::lshift | sc::rel, sc::a}, {'a'}},
    {"one Shift released, the other held", {sc::lshift, sc::rshift, sc::lshift | sc::rel, sc::a}, {'A'}},
    {"auto-repeat queues every make", {sc::a, sc::a, sc::a, sc::a | sc::rel}, {'a', 'a', 'a'}},
    {"Ctrl+break: not queued", {sc::ctrl, sc::e0, sc::brk, sc::e0, sc::brk | sc::rel, sc::ctrl | sc::rel}, {}},
};

TEST_F(KeyboardDriver, TranslatesKeySequencesIntoCodes) {
    for (const Typed& t : typed) {
        // Several rows end with keys still held, such as Ctrl and Shift before F1. Without a
        // restart they would change the codes of the next row.
        TearDown();
        SetUp();
        send(t.bytes);
        EXPECT_EQ(drain(), t.codes) << t.what;
        EXPECT_EQ(keyboard_in_service(), 0) << t.what;
    }
}

TEST_F(KeyboardDriver, ModifierBytesFollowEachKeyOfAPair) {
    send({sc::lshift});
    // Bit 0 is the left key of a pair and bit 1 the right one, so both down give 3, and releasing
    // the left leaves 2.
    EXPECT_EQ(shift_state(), 1);
    send({sc::rshift});
    EXPECT_EQ(shift_state(), 3);
    send({sc::lshift | sc::rel});
    EXPECT_EQ(shift_state(), 2);
    send({sc::e0, sc::ctrl, sc::alt});
    EXPECT_EQ(ctrl_state(), 2);
    EXPECT_EQ(alt_state(), 1);
    send({sc::e0, sc::alt, sc::ctrl | sc::rel});
    EXPECT_EQ(ctrl_state(), 2);  // the left Ctrl was not down
    EXPECT_EQ(alt_state(), 3);
    // Modifiers change the state but put nothing into the FIFO.
    EXPECT_EQ(drain(), Codes{});
}

TEST_F(KeyboardDriver, KeyStatesTrackOrdinaryKeysOnly) {
    send({sc::lshift, sc::ctrl, sc::alt, sc::a});
    EXPECT_EQ(key_state(rec_a), 1);
    // Shift, Ctrl and Alt are held down at this point, yet their records read as up; only the
    // modifier bytes report them.
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(key_state(i), 0) << i;
    send({sc::e0, sc::ins});
    // Both Insert keys send 52. The E0 in front must select the grey one's record and leave the
    // keypad's alone.
    EXPECT_EQ(key_state(rec_grey_ins), 1);
    EXPECT_EQ(key_state(rec_pad_ins), 0);
    send({sc::a | sc::rel, sc::e0, sc::ins | sc::rel});
    EXPECT_EQ(key_state(rec_a), 0);
    EXPECT_EQ(key_state(rec_grey_ins), 0);
}

TEST_F(KeyboardDriver, AFullFifoDropsTheNewCodeButTracksTheKey) {
    // Parentheses, not braces: as many presses of a as the FIFO has places. The b that follows
    // finds no room, so its code is lost, but the driver still has to record it as held.
    Bytes presses(key_fifo_size, sc::a);
    send(presses);
    send({sc::b});
    EXPECT_TRUE(key_available());
    EXPECT_EQ(key_state(rec_b), 1);
    EXPECT_EQ(drain(), Codes(key_fifo_size, 'a'));
    // The ring goes on past its end.
    send({sc::b, sc::a});
    EXPECT_EQ(drain(), (Codes{'b', 'a'}));
}

TEST_F(KeyboardDriver, TheRingKeepsOrderAcrossItsWrap) {
    for (int round = 0; round < 3; ++round) {
        // Even turns send b and odd ones a, so a code lost or out of place shows up. Since each
        // round is drained, the next one starts 20 places further on in the ring.
        for (int i = 0; i < 20; ++i) send({uint8_t(i % 2 ? sc::a : sc::b)});
        Codes got = drain();
        ASSERT_EQ(got.size(), 20u);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(got[i], i % 2 ? 'a' : 'b');
    }
}

TEST_F(KeyboardDriver, ABreakTakenAtOnceEmptiesTheFifo) {
    send({sc::a, sc::b});
    // Pressed and released, but only the press calls the hook, hence the count of one.
    send({sc::e0, sc::brk, sc::e0, sc::brk | sc::rel});
    EXPECT_EQ(break_presses, 1);
    EXPECT_FALSE(key_available());
    EXPECT_EQ(keyboard_in_service(), 0);
}

TEST_F(KeyboardDriver, ABreakLeftPendingKeepsTheFifo) {
    break_taken = false;
    // The hook refuses, so both the a queued before the break and the b typed after it must come
    // out, in that order.
    send({sc::a, sc::e0, sc::brk, sc::b});
    EXPECT_EQ(break_presses, 1);
    EXPECT_EQ(drain(), (Codes{'a', 'b'}));
    EXPECT_EQ(keyboard_in_service(), 0);
}

// With the system's own hook: an interrupt that arrives while C++ runs (as
// an injection does) can only note the break.
TEST_F(KeyboardDriver, TheSystemNotesABreakThatCannotBeTakenAtOnce) {
    set_break_key_action(nullptr);
    send({sc::a});
    // The break is tried with the counter nonzero and then with it zero. In both cases it is noted
    // as pending, and the a queued before stays in the FIFO.
    sys.BreakCounter = 1;
    send({sc::e0, sc::brk});
    EXPECT_NE(sys.BreakPending, 0);
    EXPECT_EQ(drain(), Codes{'a'});
    sys.BreakCounter = 0;
    // Cleared so that the second press has to set it again; otherwise the next check would pass on
    // the old value.
    sys.BreakPending = 0;
    send({sc::e0, sc::brk});
    EXPECT_NE(sys.BreakPending, 0);
    EXPECT_EQ(break_presses, 0);
}

TEST(KeyboardInstall, ReplacesTheHandlerUntilRemoved) {
    // Removed first, so that the handler saved next is the one beneath the driver and not the
    // driver itself.
    keyboard_remove();
    platform::IrqHandler before = platform::irq_handler(platform::irq_keyboard);
    keyboard_install();
    EXPECT_NE(sys.KeyboardInstalled, 0);
    EXPECT_EQ(platform::irq_handler(platform::irq_keyboard), &keyboard_interrupt);
    keyboard_install();  // a second install keeps the first one's previous handler
    keyboard_remove();
    EXPECT_EQ(sys.KeyboardInstalled, 0);
    EXPECT_EQ(platform::irq_handler(platform::irq_keyboard), before);
    // A removal with nothing installed must leave the handler as it is.
    keyboard_remove();
    EXPECT_EQ(platform::irq_handler(platform::irq_keyboard), before);
}

TEST(KeyboardInstall, StartsFromAnEmptyState) {
    std::memcpy(key_table, test_table, sizeof test_table);
    keyboard_remove();
    keyboard_install();
    // Neither key is released. After the reinstall the queued code, the Shift and the held a must
    // all be gone.
    const uint8_t held[] = {sc::lshift, sc::a};
    platform::kbd_inject_scan_codes(held, 2);
    keyboard_remove();
    keyboard_install();
    EXPECT_FALSE(key_available());
    EXPECT_EQ(shift_state(), 0);
    EXPECT_EQ(key_state(rec_a), 0);
    keyboard_remove();
}

struct Lookup {
    uint32_t code;
    int32_t index;
};

TEST_F(KeyboardDriver, KeyIndiceFindsTheRecordOfACode) {
    // A code that a record lists for the key alone, Shift or Ctrl finds that record. A made-up
    // code finds it by scan code and class, but a class with a code of its own does not match:
    // 0x023B finds F1, while 0x021E misses A because Shift gives 'A', and 0x0830 misses B. Class
    // 01 is different: 0x0130 finds B although it has a plain code. -1 means no record.
    const Lookup lookups[] = {
        {'a', rec_a},        {'A', rec_a},        {0x01, rec_a},   {0x0830, -1},  // B's own Alt code
        {0xFFFF0061, rec_a},  // only the low 16 bits count
        {0x013B, rec_f1},    {0x023B, rec_f1},    {0x083B, rec_f1},
        {0x01D2, rec_grey_ins}, {0x0152, rec_pad_ins}, {0x0102, -1},
        {0x021E, -1},        // the Shift code of A is its own
        {0x081E, rec_a},     {0x0130, rec_b},
        {0x01C6, 0},         // E0 46: the break key's record
        {0x1000, -1},        {0x0300, -1},        {'z', -1},
    };
    for (const Lookup& l : lookups) EXPECT_EQ(key_index_of(l.code), l.index) << std::hex << l.code;
}

TEST_F(KeyboardDriver, LookupsStopAtTheTerminator) {
    // Turns the record of B into the end of the table. Lookups by code and the translation of
    // incoming scan codes must both stop there, although the rest of the record is still filled
    // in.
    key_table[rec_b].scan = 0;
    EXPECT_EQ(key_index_of('b'), -1);
    EXPECT_EQ(key_index_of(0x0130), -1);
    send({sc::b});
    EXPECT_EQ(drain(), Codes{});
}

}  // namespace
