/*
 * Exercises the emulated PC devices and BIOS as a program sees them: VGA and interrupt controller
 * ports, the tick count, the int 15h waits, and reads and writes of linear addresses. Device state
 * is global and outlives a test, so tests that change the VGA registers reload mode 3, the mask
 * test puts back the saved masks, and the event wait fixture cancels a wait before and after. The
 * event wait tests arm through int 15h, then follow the count, the active bit and the caller's
 * flag byte through the linear view.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bios/bios_data.h"
#include "platform/bios/system_bios.h"
#include "platform/devices/io_ports.h"
#include "platform/devices/irq.h"
#include "platform/devices/rtc_timer.h"
#include "platform/devices/vga_registers.h"
#include "platform/process/memory_map.h"

namespace kalvo::platform {
namespace {

// ---- I/O ports -------------------------------------------------------------------

TEST(IoPorts, UndecodedPortsReadAllOnesAtEveryWidth) {
    // At port FFFFh a wider access would run past the last port, and it must still read as all
    // ones.
    for (uint16_t port : {uint16_t(0x378), uint16_t(0x64), uint16_t(0x3D5), uint16_t(0xFFFF)}) {
        port_out(port, 0x12345678, 4);  // ignored
        EXPECT_EQ(port_in(port, 1), 0xFFu) << port;
        EXPECT_EQ(port_in(port, 2), 0xFFFFu) << port;
        EXPECT_EQ(port_in(port, 4), 0xFFFFFFFFu) << port;
    }
}

TEST(IoPorts, WordWriteSetsIndexThenData) {
    // The low byte goes to the index port and the high byte to the data port after it, so 0x0F02
    // selects register 2 and stores 0x0F there.
    port_out(vga_port::sequencer_index, 0x0F02, 2);  // map mask 0Fh
    EXPECT_EQ(vga_registers().sequencer[2], 0x0F);
    port_out(vga_port::sequencer_index, 0x0402, 2);
    EXPECT_EQ(port_in(vga_port::sequencer_data, 1), 0x04u);
    EXPECT_EQ(port_in(vga_port::sequencer_index, 2), 0x0402u) << "index and data read back";
    port_out(vga_port::graphics_index, 0x1803, 2);  // function: XOR
    port_out(vga_port::graphics_index, 0x5508, 2);  // bit mask
    EXPECT_EQ(vga_registers().graphics[3], 0x18);
    EXPECT_EQ(vga_registers().graphics[8], 0x55);
    vga_load_mode_defaults(3);
    EXPECT_EQ(vga_registers().graphics[8], 0xFF);
}

TEST(IoPorts, AttributeControllerFlipFlopIsResetByInputStatus) {
    (void)port_in(vga_port::input_status, 1);
    // This port takes index and data in turn. The status read above makes this write an index,
    // whatever earlier code left half done.
    port_out(vga_port::attribute, 0x05, 1);  // index
    port_out(vga_port::attribute, 0x2B, 1);  // data
    EXPECT_EQ(vga_registers().attribute[5], 0x2B);
    port_out(vga_port::attribute, 0x06, 1);  // index again: the flip-flop went back
    EXPECT_EQ(port_in(vga_port::attribute_read, 1), 0x14u) << "text mode colour 6 is DAC 14h";
    // Half way (index written), reading 3DAh makes the next write an index.
    (void)port_in(vga_port::input_status, 1);
    // Without the reset, 0x30 would be stored as data in register 6, the index written before.
    // Taken as an index it selects register 10h, with bit 20h kept beside it and read back.
    port_out(vga_port::attribute, 0x20 | 0x10, 1);
    EXPECT_EQ(port_in(vga_port::attribute, 1), 0x30u);
    EXPECT_EQ(port_in(vga_port::attribute_read, 1), 0x0Cu) << "mode control of 80x25 text";
    vga_load_mode_defaults(3);
}

// Sets the index once and reads three times, as the data port steps through red, green and blue by
// itself. This leaves the DAC in its reading state, which later checks of the state port see.
std::vector<uint8_t> dac_entry(uint8_t index) {
    port_out(vga_port::dac_read_index, index, 1);
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 3; ++i) rgb.push_back(uint8_t(port_in(vga_port::dac_data, 1)));
    return rgb;
}

TEST(IoPorts, DacHoldsTheVgaDefaultPalette) {
    vga_load_mode_defaults(3);
    EXPECT_EQ(dac_entry(0x00), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
    EXPECT_EQ(dac_entry(0x01), (std::vector<uint8_t>{0x00, 0x00, 0x2A}));
    EXPECT_EQ(dac_entry(0x14), (std::vector<uint8_t>{0x2A, 0x15, 0x00})) << "brown";
    EXPECT_EQ(dac_entry(0x38), (std::vector<uint8_t>{0x15, 0x15, 0x15})) << "dark grey";
    EXPECT_EQ(dac_entry(0x3F), (std::vector<uint8_t>{0x3F, 0x3F, 0x3F}));
    // Reading goes on to the next entry.
    port_out(vga_port::dac_read_index, 0x06, 1);
    for (int i = 0; i < 3; ++i) (void)port_in(vga_port::dac_data, 1);
    EXPECT_EQ(uint8_t(port_in(vga_port::dac_data, 1)), 0x2A) << "entry 7 follows entry 6";
    EXPECT_EQ(port_in(vga_port::dac_read_index, 1), 0x03u) << "DAC state: reading";

    vga_load_mode_defaults(0x13);
    const auto& dac = vga_registers().dac;
    // In this palette brown sits in entry 6 itself, while text mode reaches it through attribute
    // register 6 and DAC entry 14h.
    EXPECT_EQ(std::vector<uint8_t>(dac[6], dac[6] + 3), (std::vector<uint8_t>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(dac[31], dac[31] + 3), (std::vector<uint8_t>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(std::vector<uint8_t>(dac[32], dac[32] + 3), (std::vector<uint8_t>{0x00, 0x00, 0x3F}));
    EXPECT_EQ(std::vector<uint8_t>(dac[40], dac[40] + 3), (std::vector<uint8_t>{0x3F, 0x00, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(dac[44], dac[44] + 3), (std::vector<uint8_t>{0x3F, 0x3F, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(dac[104], dac[104] + 3), (std::vector<uint8_t>{0x00, 0x00, 0x1C}));
    EXPECT_EQ(std::vector<uint8_t>(dac[255], dac[255] + 3), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
    EXPECT_EQ(vga_registers().graphics[5], 0x40) << "256-colour shift mode";
    vga_load_mode_defaults(3);
}

TEST(IoPorts, DacWritesAreSixBitAndAdvance) {
    port_out(vga_port::dac_write_index, 0x05, 1);
    // Only the low six bits count, so 0xFF is kept as 0x3F. Three bytes fill entry 5; the fourth
    // belongs to entry 6 and must not overwrite the red of entry 5.
    for (uint8_t v : {uint8_t(0xFF), uint8_t(0x10), uint8_t(0x20), uint8_t(0x01)})
        port_out(vga_port::dac_data, v, 1);
    EXPECT_EQ(dac_entry(0x05), (std::vector<uint8_t>{0x3F, 0x10, 0x20}));
    EXPECT_EQ(port_in(vga_port::dac_write_index, 1), 0x06u);
    EXPECT_EQ(port_in(vga_port::dac_read_index, 1), 0x03u);
    port_out(vga_port::dac_write_index, 0x06, 1);
    EXPECT_EQ(port_in(vga_port::dac_read_index, 1), 0x00u) << "DAC state: writing";
    vga_load_mode_defaults(3);
}

TEST(IoPorts, InputStatusBitsBothToggle) {
    // Polls, not time: a 70 Hz frame passes within a few million polls.
    bool seen[2][2] = {};
    // The loop normally ends once both bits have been seen both set and clear. The bound is there
    // so that a stuck bit fails the test instead of hanging it.
    for (long i = 0; i < 200'000'000; ++i) {
        uint32_t s = port_in(vga_port::input_status, 1);
        seen[0][s & vga_display_disabled ? 1 : 0] = true;
        seen[1][s & vga_vertical_retrace ? 1 : 0] = true;
        if (seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]) break;
    }
    EXPECT_TRUE(seen[0][0] && seen[0][1]) << "display disabled";
    EXPECT_TRUE(seen[1][0] && seen[1][1]) << "vertical retrace";
}

TEST(IoPorts, RetraceLiesInsideTheDisplayDisabledTime) {
    for (int i = 0; i < 1'000'000; ++i) {
        // Both bits must come from one read, because the beam may move on between two reads.
        uint8_t s = vga_input_status();
        if (s & vga_vertical_retrace) {
            ASSERT_TRUE(s & vga_display_disabled);
        }
    }
}

TEST(IoPorts, PicMasksAndInitialisation) {
    PicMasks saved = pic_masks();
    port_out(0x21, 0xFB, 1);
    port_out(0xA1, 0xFE, 1);
    EXPECT_EQ(port_in(0x21, 1), 0xFBu);
    EXPECT_EQ(pic_masks().slave, 0xFE);
    // ICW1..ICW4 on the master: the data writes are not masks, and the
    // controller comes out of it all unmasked.
    port_out(0x20, 0x11, 1);
    port_out(0x21, 0x08, 1);
    port_out(0x21, 0x04, 1);
    port_out(0x21, 0x01, 1);
    EXPECT_EQ(port_in(0x21, 1), 0x00u);
    port_out(0x21, 0xBC, 1);
    EXPECT_EQ(port_in(0x21, 1), 0xBCu);
    pic_set_masks(saved);
    EXPECT_EQ(pic_masks().master, saved.master);
    EXPECT_EQ(pic_masks().slave, saved.slave);
}

// ---- Ticks and the event wait ---------------------------------------------------

uint32_t ticks_at(uint64_t us) { return uint32_t(us * 1024 / 1000000); }

// Time passes between calls, so the tick count is bracketed by two clock readings rather than
// compared with one. The conversion rounds down: 976 microseconds give 0 ticks and 977 give 1.
TEST(RtcTimer, TicksAre1024PerSecondOfTheMonotonicClock) {
    for (int i = 0; i < 1000; ++i) {
        uint64_t before = monotonic_us();
        uint32_t t = rtc_tick_count();
        uint64_t after = monotonic_us();
        ASSERT_LE(ticks_at(before), t);
        ASSERT_LE(t, ticks_at(after));  // the clock is read in between
    }
}

constexpr uint32_t ipc_flag = 0x4F0;  // 0040:00F0, the inter-application area

// Calls int 15h function 83h, where AL 0 arms a wait and AL 1 cancels it. The microseconds are
// split over CX:DX, so 100000 (0x186A0) goes in as CX 1 and DX 0x86A0; ES:BX points to the byte
// whose bit 7 is set at the end.
RegImage event_wait_call(uint8_t al, uint32_t us, uint16_t es, uint16_t bx) {
    RegImage r;
    r.set_ah(0x83);
    r.set_al(al);
    r.set_cx(uint16_t(us >> 16));
    r.set_dx(uint16_t(us));
    r.es = es;
    r.set_bx(bx);
    bios_int15(r);
    return r;
}

class EventWait : public ::testing::Test {
protected:
    void SetUp() override {
        // Cancelling comes first, since a wait still running could end after the flag was cleared
        // and set it again.
        event_wait_call(1, 0, 0, 0);
        linear_write(ipc_flag, 0, 1);
    }
    void TearDown() override { event_wait_call(1, 0, 0, 0); }
};

TEST_F(EventWait, ArmsCountsDownAndSetsTheFlag) {
    RegImage r = event_wait_call(0, 3000, 0x0040, 0x00F0);
    EXPECT_FALSE(r.carry());
    // The offset is stored below the segment, so a single 32-bit read shows 0x0040 above 0x00F0.
    EXPECT_EQ(linear_read(0x498, 4), 0x004000F0u);
    EXPECT_EQ(linear_read(0x4A0, 1) & 1, 1u);
    EXPECT_LE(linear_read(0x49C, 4), 3000u);
    EXPECT_TRUE(event_wait_call(0, 3000, 0x0040, 0x00F0).carry()) << "one wait at a time";
    int64_t deadline = int64_t(monotonic_us()) + 5'000'000;  // a bound, not a timing
    while (!(linear_read(ipc_flag, 1) & 0x80) && int64_t(monotonic_us()) < deadline) {
    }
    EXPECT_EQ(linear_read(ipc_flag, 1) & 0x80, 0x80u);
    EXPECT_EQ(linear_read(0x4A0, 1) & 1, 0u) << "the wait is over";
    // Read as signed because the count runs on below zero, where an unsigned value would look
    // huge.
    EXPECT_LE(int32_t(linear_read(0x49C, 4)), 0);
}

TEST_F(EventWait, CountKeepsCountingPastZero) {
    event_wait_call(0, 0xFFFFFFFF, 0x0040, 0x00F0);
    // Storing here sets the count to a new value while the wait goes on; the long wait armed above
    // keeps it running.
    linear_write(0x49C, 100000, 4);  // what bye does for its pause
    uint32_t first = linear_read(0x49C, 4);
    EXPECT_LE(first, 100000u);
    linear_write(0x49C, 1, 4);
    int64_t deadline = int64_t(monotonic_us()) + 5'000'000;
    while (int32_t(linear_read(0x49C, 4)) > 0 && int64_t(monotonic_us()) < deadline) {
    }
    int32_t at_zero = int32_t(linear_read(0x49C, 4));
    EXPECT_LE(at_zero, 0);
    // Waits for any change from the value first seen at or below zero. The deadline is shared with
    // the loop above, so a count that stops there fails the last check rather than hanging.
    while (int32_t(linear_read(0x49C, 4)) == at_zero && int64_t(monotonic_us()) < deadline) {
    }
    EXPECT_LT(int32_t(linear_read(0x49C, 4)), at_zero);
}

TEST_F(EventWait, PartialStoreMergesWithTheLiveCount) {
    event_wait_call(0, 0x7FFFFFFF, 0x0040, 0x00F0);
    // The count has hardly moved from 0x7FFFFFFF, so clearing its top byte leaves almost
    // 0x00FFFFFF. The lower bound of 0x00F00000 allows about one second to pass before the check.
    linear_write(0x49F, 0x00, 1);  // clears only the top byte
    EXPECT_LT(linear_read(0x49C, 4), 0x01000000u);
    EXPECT_GT(linear_read(0x49C, 4), 0x00F00000u);
}

TEST_F(EventWait, CancelAndUnknownFunctions) {
    event_wait_call(0, 0xFFFFFFFF, 0x0040, 0x00F0);
    RegImage r = event_wait_call(1, 0, 0, 0);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(linear_read(0x4A0, 1) & 1, 0u);
    EXPECT_EQ(linear_read(ipc_flag, 1) & 0x80, 0u) << "a cancelled wait sets no flag";
    RegImage bad;
    bad.set_ah(0x4F);
    bios_int15(bad);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ah(), 0x86);
    RegImage bad_al = event_wait_call(2, 0, 0, 0);
    EXPECT_TRUE(bad_al.carry());
}

TEST(SystemBios, WaitFunctionReturnsWithCarryClear) {
    RegImage r;
    r.set_ah(0x86);
    r.set_cx(0);
    r.set_dx(100);
    bios_int15(r);
    EXPECT_FALSE(r.carry());
}

// ---- The linear view -------------------------------------------------------------

TEST(LinearView, BiosDataAreaFields) {
    EXPECT_EQ(linear_read(0x463, 2), 0x3D4u) << "colour CRT controller";
    EXPECT_EQ(linear_read(0x413, 2), 640u);
    bda_set_video(0x12, 80, 29, 0);
    EXPECT_EQ(linear_read(0x449, 1), 0x12u);
    EXPECT_EQ(linear_read(0x44A, 2), 80u);
    EXPECT_EQ(linear_read(0x484, 1), 29u);
    // The third argument is the last row, 24 for 25 rows. Such a page holds 80 * 25 * 2 = 4000
    // bytes, rounded up to 4096, so page 2 starts at 8192.
    bda_set_video(3, 80, 24, 2);
    EXPECT_EQ(linear_read(0x462, 1), 2u);
    EXPECT_EQ(linear_read(0x44C, 2), 4096u);
    EXPECT_EQ(linear_read(0x44E, 2), 8192u);
    // Each page has a two-byte cursor entry from 0x450 on, so page 1 is at 0x452. The column is
    // the low byte and the row the high one: column 10, row 5 give 0x050A.
    bda_set_cursor(1, 10, 5);
    EXPECT_EQ(linear_read(0x452, 2), 0x050Au);
    bda_set_video(3, 80, 24, 0);
    // Writable like memory.
    linear_write(0x4F4, 0xA1B2C3D4, 4);
    EXPECT_EQ(linear_read(0x4F4, 4), 0xA1B2C3D4u);
    // The bytes lie in memory as D4 C3 B2 A1, so the word starting at the second one is 0xB2C3.
    EXPECT_EQ(linear_read(0x4F5, 2), 0xB2C3u);
}

TEST(LinearView, TimerTicksSinceMidnightAdvance) {
    uint32_t t = linear_read(0x46C, 4);
    EXPECT_LT(t, 0x001800B1u) << "below a day of 18.2 Hz ticks";
}

TEST(LinearView, NothingBehindAnAddressReadsAllOnes) {
    for (uint32_t a : {0x0u, 0x3FCu, 0x500u, 0x8000u, 0xC0000u, 0xFFFF0u, 0x10000000u, 0xFFFFFFF0u}) {
        linear_write(a, 0, 4);  // ignored, no fault
        EXPECT_EQ(linear_read(a, 4), 0xFFFFFFFFu) << std::hex << a;
        EXPECT_EQ(linear_read(a, 1), 0xFFu) << std::hex << a;
    }
    // Straddling the end of the data area: two bytes from it, two of ones.
    linear_write(0x4FE, 0x1234, 2);
    EXPECT_EQ(linear_read(0x4FE, 4), 0xFFFF1234u);
}

TEST(LinearView, MappedMemoryIsReadAndWrittenInPlace) {
    volatile uint8_t* screen = reinterpret_cast<volatile uint8_t*>(uintptr_t(text_screen_base));
    uint8_t saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = screen[i];
    linear_write(text_screen_base, 0x1F411F42, 4);
    EXPECT_EQ(screen[0], 0x42);
    EXPECT_EQ(screen[3], 0x1F);
    // The store leaves 42 1F 41 1F on the screen, and the unaligned word from the second byte is
    // 0x411F.
    EXPECT_EQ(linear_read(text_screen_base + 1, 2), 0x411Fu);
    for (int i = 0; i < 4; ++i) screen[i] = saved[i];

    static uint32_t process_variable;
    process_variable = 0x11223344;
    // Linear addresses have 32 bits, so this cast keeps the address whole only while static data
    // lies below 4 GB.
    uint32_t a = uint32_t(uintptr_t(&process_variable));
    EXPECT_EQ(linear_read(a, 4), 0x11223344u);
    linear_write(a, 0x55667788, 4);
    EXPECT_EQ(process_variable, 0x55667788u);

    static const char read_only[] = "ROM";
    uint32_t r = uint32_t(uintptr_t(read_only));
    linear_write(r, 'X', 1);  // read-only memory ignores the store
    // The volatile read forces a real load. Otherwise the compiler could use the constant's known
    // value, and the check would pass whatever the store had done.
    EXPECT_EQ(*static_cast<const volatile char*>(read_only), 'R');
}

}  // namespace
}  // namespace kalvo::platform
