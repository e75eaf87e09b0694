/*
 * Drives the emulated VGA memory through its register ports and checks the bytes that end up in
 * the four planes. The expected values are worked out by hand, and planes_at looks at the planes
 * directly, so a check neither loads the latches nor depends on the read mode. The first group of
 * tests calls the memory functions themselves, while the later group uses ordinary processor
 * instructions and the linear view on addresses around 0xA0000. Registers, latches and planes are
 * shared by all of them, so the fixtures set a known mode before each test and return to mode 3
 * after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <ucontext.h>

#include "platform/bios/bios_data.h"
#include "platform/bios/video_bios.h"
#include "platform/devices/io_ports.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"
#include "platform/process/exceptions.h"
#include "platform/process/mmio_window.h"

namespace kalvo::platform {
namespace {

using Planes = std::array<uint8_t, 4>;

// One word write sets both halves of an index/data register pair: the index goes in the low byte
// and the value in the high byte. gc(5, 2) sends 0x0205, which puts 2 in graphics register 5.
void gc(uint8_t index, uint8_t value) { port_out(vga_port::graphics_index, uint32_t(value << 8 | index), 2); }
void seq(uint8_t index, uint8_t value) { port_out(vga_port::sequencer_index, uint32_t(value << 8 | index), 2); }

Planes planes_at(uint32_t offset) {
    return {vga_plane(0)[offset], vga_plane(1)[offset], vga_plane(2)[offset], vga_plane(3)[offset]};
}

// Writes one byte per plane at offset through map mask, in mode 12h's
// defaults (write mode 0, copy, bit mask FFh).
void fill_planes(uint32_t offset, Planes bytes) {
    for (int p = 0; p < 4; ++p) {
        seq(2, uint8_t(1 << p));
        vga_memory_write(offset, bytes[size_t(p)]);
    }
    // Opens all four planes again. Later writes in the same test, such as the block move across
    // 0xA0000, expect to reach every plane.
    seq(2, 0x0F);
}

class VgaMemory : public ::testing::Test {
protected:
    void SetUp() override {
        vga_load_mode_defaults(0x12);
        vga_memory_reset(true);
    }
    void TearDown() override {
        vga_load_mode_defaults(3);
        vga_memory_reset(true);
    }
};

// Every case starts from the planes F0h CCh AAh 0Fh at offset 0, read once
// so that the latches hold them, and writes one byte at offset 0 (or at 1
// for write mode 1, which copies the latches).
struct WriteCase {
    const char* what;
    uint8_t mode;           // graphics register 5
    uint8_t function;       // register 3: rotate count and function
    // Bit p of set_reset, enable and map_mask stands for plane p, whereas the bits of bit_mask
    // stand for pixels within each plane's byte.
    uint8_t set_reset, enable, bit_mask, map_mask;
    uint8_t value;
    uint32_t offset;
    Planes expected;
};

// Two rows traced. Mode 2, value 09h, bit mask 81h: bits 0 and 3 of the value give planes 0 and 3
// FFh and the others 00h, but only bits 7 and 0 are taken, so F0h becomes F1h, CCh 4Ch, AAh 2Ah
// and 0Fh 8Fh. Mode 3, value F0h rotated right by 2: the result 3Ch acts as the bit mask, and
// set/reset 0Ah sets those bits in planes 1 and 3 (FCh, 3Fh) and clears them in planes 0 and 2
// (C0h, 82h).
const WriteCase write_cases[] = {
    {"mode 0 copy", 0, 0x00, 0, 0, 0xFF, 0x0F, 0x5A, 0, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode 0 AND", 0, 0x08, 0, 0, 0xFF, 0x0F, 0x3C, 0, {0x30, 0x0C, 0x28, 0x0C}},
    {"mode 0 OR", 0, 0x10, 0, 0, 0xFF, 0x0F, 0x3C, 0, {0xFC, 0xFC, 0xBE, 0x3F}},
    {"mode 0 XOR", 0, 0x18, 0, 0, 0xFF, 0x0F, 0x3C, 0, {0xCC, 0xF0, 0x96, 0x33}},
    {"mode 0 bit mask keeps the latch", 0, 0x00, 0, 0, 0x0F, 0x0F, 0x00, 0, {0xF0, 0xC0, 0xA0, 0x00}},
    {"mode 0 set/reset on planes 0 and 1", 0, 0x00, 0x05, 0x03, 0xFF, 0x0F, 0x3C, 0, {0xFF, 0x00, 0x3C, 0x3C}},
    {"mode 0 rotate by 4", 0, 0x04, 0, 0, 0xFF, 0x0F, 0x12, 0, {0x21, 0x21, 0x21, 0x21}},
    {"mode 0 map mask 0101b", 0, 0x00, 0, 0, 0xFF, 0x05, 0x00, 0, {0x00, 0xCC, 0x00, 0x0F}},
    {"mode 0 AND with set/reset everywhere", 0, 0x08, 0x03, 0x0F, 0xFF, 0x0F, 0x77, 0, {0xF0, 0xCC, 0x00, 0x00}},
    {"mode 2 copy under bit mask 81h", 2, 0x00, 0, 0, 0x81, 0x0F, 0x09, 0, {0xF1, 0x4C, 0x2A, 0x8F}},
    {"mode 2 XOR colour 15", 2, 0x18, 0, 0, 0xFF, 0x0F, 0x0F, 0, {0x0F, 0x33, 0x55, 0xF0}},
    {"mode 2 OR colour 4", 2, 0x10, 0, 0, 0xFF, 0x0F, 0x04, 0, {0xF0, 0xCC, 0xFF, 0x0F}},
    {"mode 2 AND colour 6", 2, 0x08, 0, 0, 0xFF, 0x0F, 0x06, 0, {0x00, 0xCC, 0xAA, 0x00}},
    {"mode 3 value AND bit mask", 3, 0x00, 0x0A, 0, 0xF0, 0x0F, 0x3C, 0, {0xC0, 0xFC, 0x8A, 0x3F}},
    {"mode 3 rotated value", 3, 0x02, 0x0A, 0, 0xFF, 0x0F, 0xF0, 0, {0xC0, 0xFC, 0x82, 0x3F}},
    {"mode 3 XOR", 3, 0x18, 0x0F, 0, 0xFF, 0x0F, 0x0F, 0, {0xFF, 0xC3, 0xA5, 0x00}},
    {"mode 1 copies the latches", 1, 0x00, 0, 0, 0x00, 0x0F, 0x00, 1, {0xF0, 0xCC, 0xAA, 0x0F}},
};

TEST_F(VgaMemory, WriteModesLogicFunctionsAndMasksGiveTheHandWorkedPlaneBytes) {
    for (const WriteCase& c : write_cases) {
        SCOPED_TRACE(c.what);
        vga_memory_reset(true);
        fill_planes(0, {0xF0, 0xCC, 0xAA, 0x0F});
        (void)vga_memory_read(0);
        // The latches pack plane 0 into the lowest byte and plane 3 into the highest.
        EXPECT_EQ(vga_latches(), 0x0FAACCF0u);
        // The case's registers come only after the fill and the read, because fill_planes needs
        // write mode 0 with a plain copy.
        gc(0, c.set_reset);
        gc(1, c.enable);
        gc(3, c.function);
        gc(5, c.mode);
        gc(8, c.bit_mask);
        seq(2, c.map_mask);
        vga_memory_write(c.offset, c.value);
        EXPECT_EQ(planes_at(c.offset), c.expected);
        // Without this the next case's fill_planes would run through this case's write mode,
        // function and bit mask.
        vga_load_mode_defaults(0x12);
    }
}

struct ReadCase {
    const char* what;
    // A set bit in dont_care makes its plane take part in the comparison; a clear bit leaves the
    // plane out.
    uint8_t mode, read_map, compare, dont_care;
    uint8_t expected;
};

// In read mode 1 a result bit is 1 where every compared plane matches its colour bit. Colour 3 on
// all planes wants planes 0 and 1 set and 2 and 3 clear: F0h & CCh & 55h & F0h = 40h. With no
// plane compared nothing can mismatch, hence FFh.
const ReadCase read_cases[] = {
    {"read mode 0, plane 0", 0x00, 0, 0, 0, 0xF0},
    {"read mode 0, plane 2", 0x00, 2, 0, 0, 0xAA},
    {"read mode 0, plane 3", 0x00, 3, 0, 0, 0x0F},
    {"read mode 1, colour 3 on all planes", 0x08, 0, 0x03, 0x0F, 0x40},
    {"read mode 1, colour 15 on all planes", 0x08, 0, 0x0F, 0x0F, 0x00},
    {"read mode 1, plane 0 alone", 0x08, 0, 0x01, 0x01, 0xF0},
    {"read mode 1, planes 1 and 3 must be 0", 0x08, 0, 0x00, 0x0A, 0x30},
    {"read mode 1, every plane don't care", 0x08, 0, 0x05, 0x00, 0xFF},
};

TEST_F(VgaMemory, ReadModesLoadTheLatchesAndCompareColours) {
    fill_planes(7, {0xF0, 0xCC, 0xAA, 0x0F});
    for (const ReadCase& c : read_cases) {
        SCOPED_TRACE(c.what);
        gc(4, c.read_map);
        gc(5, c.mode);
        gc(2, c.compare);
        gc(7, c.dont_care);
        EXPECT_EQ(vga_memory_read(7), c.expected);
        EXPECT_EQ(vga_latches(), 0x0FAACCF0u) << "every read loads all four latches";
    }
}

// The low two bits of the offset choose the plane: 5 & 3 = 1 and FFFFh & 3 = 3. Within the plane
// the byte stays at the full offset, which is why planes_at(5) finds it.
TEST_F(VgaMemory, Chain4IsLinearAndStillGoesThroughTheLogicUnit) {
    vga_load_mode_defaults(0x13);
    vga_memory_write(5, 0x77);
    EXPECT_EQ(planes_at(5), (Planes{0x00, 0x77, 0x00, 0x00})) << "offset 5 lives in plane 1";
    // This read also loads the latches, which the XOR write below combines with: 77h ^ 77h = 0.
    EXPECT_EQ(vga_memory_read(5), 0x77);
    gc(3, 0x18);  // XOR: the byte against the latch just loaded
    vga_memory_write(5, 0x77);
    EXPECT_EQ(vga_memory_read(5), 0x00);
    vga_memory_write(0xFFFF, 0x12);
    EXPECT_EQ(vga_plane(3)[0xFFFF], 0x12) << "the last byte of the window";
}

TEST_F(VgaMemory, TextModesLeaveTheGraphicsWindowUndecoded) {
    vga_load_mode_defaults(3);
    vga_memory_write(0, 0x12);
    EXPECT_EQ(planes_at(0), (Planes{0, 0, 0, 0}));
    EXPECT_EQ(vga_memory_read(0), 0xFF);
}

TEST_F(VgaMemory, DisplayStartAndScanoutFollowTheMode) {
    EXPECT_EQ(vga_registers().scanout, VgaRegisters::planar);
    EXPECT_EQ(vga_registers().width, 640);
    EXPECT_EQ(vga_registers().height, 480);
    vga_set_display_start(0x8000);
    EXPECT_EQ(vga_display_start(), 0x8000);
    vga_load_mode_defaults(0x13);
    EXPECT_EQ(vga_registers().scanout, VgaRegisters::linear);
    EXPECT_EQ(vga_display_start(), 0) << "a mode set starts at the first byte";
    vga_load_mode_defaults(0x6A);
    EXPECT_EQ(vga_registers().width, 800);
    EXPECT_EQ(vga_registers().height, 600);
}

// Uses no fixture, so it has to put mode 3 back itself at the end.
TEST(VgaPalette, GraphicsModesLoadTheStandardDacColours) {
    vga_load_mode_defaults(0x12);
    const VgaRegisters& r = vga_registers();
    // Colour 6 goes through attribute register 6 (14h) to the DAC's brown.
    EXPECT_EQ(r.attribute[6], 0x14);
    EXPECT_EQ((std::array<uint8_t, 3>{r.dac[0x14][0], r.dac[0x14][1], r.dac[0x14][2]}),
              (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(r.dac[0x3F][0], 0x3F);
    vga_load_mode_defaults(0x13);
    EXPECT_EQ(vga_registers().dac[16 + 15][1], 0x3F) << "the grey ramp ends in white";
    vga_load_mode_defaults(3);
}

// ---- The window at 0xA0000: the processor's own instructions reach the planes

class VgaWindow : public VgaMemory {
protected:
    static void SetUpTestSuite() {
        video_init();
        exceptions_install();
    }
    // Replaces the base SetUp without calling it, so the mode set alone must leave the planes
    // blank for tests that expect untouched bytes to be 0.
    void SetUp() override {
        video_set_mode(0x12);
    }
    void TearDown() override { video_set_mode(0x03); }
};

TEST_F(VgaWindow, MovesOfEveryWidthGoThroughTheDataPath) {
    // Volatile keeps the compiler from merging or dropping accesses, which would upset the count
    // taken at the end.
    auto* window = reinterpret_cast<volatile uint8_t*>(uintptr_t(0xA0000));
    uint32_t before = mmio_window_emulated();
    window[0x10] = 0x5A;
    EXPECT_EQ(planes_at(0x10), (Planes{0x5A, 0x5A, 0x5A, 0x5A}));
    *reinterpret_cast<volatile uint32_t*>(uintptr_t(0xA0020)) = 0x44332211;
    EXPECT_EQ(planes_at(0x20)[0], 0x11);
    EXPECT_EQ(planes_at(0x23)[2], 0x44) << "a dword is four byte accesses, lowest first";
    gc(4, 0);
    EXPECT_EQ(*reinterpret_cast<volatile uint16_t*>(uintptr_t(0xA0021)), 0x3322);
    EXPECT_EQ(window[0x10], 0x5A);
    // The test makes four window accesses: a byte and a dword written, a word and a byte read. The
    // unsigned difference stays right even if the counter wraps.
    EXPECT_GE(mmio_window_emulated() - before, 4u);
}

TEST_F(VgaWindow, AluFormsReadModifyWriteAndSetFlags) {
    // Writing and reading are both narrowed to plane 0, so each instruction reads back what the
    // previous one stored.
    seq(2, 0x01);
    gc(4, 0);
    uint32_t address = 0xA0040, flags = 0;
    uint8_t value = 0;
    // The early clobber on flags keeps it out of the address register, which is still needed after
    // the pop.
    asm volatile(
        "movb $0x0F, (%2)\n\t"
        "orb $0xF0, (%2)\n\t"     // FFh
        "xorb $0x0F, (%2)\n\t"    // F0h
        "cmpb $0xF0, (%2)\n\t"    // equal: ZF
        "pushfl\n\tpopl %0\n\t"
        "movzbl (%2), %%eax\n\t"
        "movb %%al, %1"
        : "=&r"(flags), "=m"(value)
        : "r"(address)
        : "eax", "memory", "cc");
    EXPECT_EQ(value, 0xF0);
    EXPECT_TRUE(flags & 0x40) << "cmp set ZF";
    EXPECT_EQ(vga_plane(0)[0x40], 0xF0);
    EXPECT_EQ(vga_plane(1)[0x40], 0x00) << "map mask kept the other planes";
}

// The string forms (what a block move compiles to): each element that
// touches the window goes through the data path, the rest stays the
// processor's, and the registers end as the instruction leaves them.
TEST_F(VgaWindow, StringInstructionsGoThroughTheDataPath) {
    uint32_t to = 0xA0200, count = 16;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(0x5A) : "memory");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(to, 0xA0210u);
    EXPECT_EQ(planes_at(0x200), (Planes{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(planes_at(0x20F), (Planes{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(planes_at(0x210), (Planes{0, 0, 0, 0}));

    // Backwards, with the direction flag set.
    to = 0xA0403, count = 4;
    // EDI steps down from A0403h and ends one below the last byte written, A0400h. The cld belongs
    // in the same block because compiled code expects the direction flag clear.
    asm volatile("std\n\trep stosb\n\tcld" : "+D"(to), "+c"(count) : "a"(0x77) : "memory", "cc");
    EXPECT_EQ(to, 0xA03FFu);
    EXPECT_EQ(planes_at(0x400), (Planes{0x77, 0x77, 0x77, 0x77}));
    EXPECT_EQ(planes_at(0x403), (Planes{0x77, 0x77, 0x77, 0x77}));

    // Out of the window in dwords, through read map select; and lodsb.
    fill_planes(0x300, {0x10, 0x20, 0x30, 0x40});
    fill_planes(0x307, {0x17, 0x27, 0x37, 0x47});
    gc(4, 2);
    uint32_t got[2] = {0, 0};
    uint32_t from = 0xA0300, into = uint32_t(uintptr_t(got));
    count = 2;
    asm volatile("rep movsl" : "+S"(from), "+D"(into), "+c"(count) : : "memory");
    // Read map 2 shows only plane 2: 30h at offset 300h is the lowest byte of the first dword, and
    // 37h at 307h the highest byte of the second.
    EXPECT_EQ(got[0], 0x00000030u);
    EXPECT_EQ(got[1], 0x37000000u);
    EXPECT_EQ(from, 0xA0308u);
    uint32_t loaded = 0;
    from = 0xA0307;
    asm volatile("lodsb" : "+S"(from), "+a"(loaded) : : "memory");
    // lodsb replaces only AL, so the zero that loaded started with keeps the upper bytes 0.
    EXPECT_EQ(loaded, 0x37u);
    gc(4, 0);

    // A move that starts below the window: the low-memory half in place,
    // the rest through the data path.
    uint8_t saved[8], source[16];
    // The eight bytes below the window are real memory that this test overwrites, so they are put
    // back at the end.
    std::memcpy(saved, reinterpret_cast<const void*>(uintptr_t(0x9FFF8)), 8);
    for (int i = 0; i < 16; ++i) source[i] = uint8_t(0xC0 + i);
    from = uint32_t(uintptr_t(source)), into = 0x9FFF8, count = 16;
    asm volatile("rep movsb" : "+S"(from), "+D"(into), "+c"(count) : : "memory");
    EXPECT_EQ(into, 0xA0008u);
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(uintptr_t(0x9FFFF)), 0xC7);
    // Source bytes C0h to C7h fill 9FFF8h to 9FFFFh, so the ninth, C8h, is the first to land in
    // the window.
    EXPECT_EQ(planes_at(0), (Planes{0xC8, 0xC8, 0xC8, 0xC8}));
    EXPECT_EQ(planes_at(7), (Planes{0xCF, 0xCF, 0xCF, 0xCF}));
    std::memcpy(reinterpret_cast<void*>(uintptr_t(0x9FFF8)), saved, 8);
}

// A string element whose other operand is not mapped is left to the
// processor (a page fault): the handler never touches such a byte itself.
TEST_F(VgaWindow, AStringMoveToUnmappedMemoryStaysAFault) {
    static const uint8_t rep_movsb[] = {0xF3, 0xA4, 0x90};
    ucontext_t uc{};
    greg_t* r = uc.uc_mcontext.gregs;
    // Rebuilds the registers before each call, since a completed move changes them. The
    // instruction is never executed here; the handler gets a hand-made context pointing at it.
    auto set = [&](uint32_t to) {
        r[REG_EIP] = greg_t(uintptr_t(rep_movsb));
        r[REG_ESI] = greg_t(0xA0000);
        r[REG_EDI] = greg_t(to);
        r[REG_ECX] = 4;
        r[REG_EFL] = 0;
    };
    set(0x1000);  // below 64 KB: never mapped
    // On refusal the count and EIP must stay as they were, so that the processor meets the same
    // instruction again and raises the fault itself.
    EXPECT_FALSE(mmio_window_emulate(&uc, 0xA0000));
    EXPECT_EQ(r[REG_ECX], 4);
    EXPECT_EQ(uint32_t(r[REG_EIP]), uint32_t(uintptr_t(rep_movsb)));
    uint32_t got = 0;
    set(uint32_t(uintptr_t(&got)));
    EXPECT_TRUE(mmio_window_emulate(&uc, 0xA0000));
    EXPECT_EQ(r[REG_ECX], 0);
    EXPECT_EQ(uint32_t(r[REG_EDI]), uint32_t(uintptr_t(&got)) + 4);
    // A finished move leaves EIP just past the two-byte instruction.
    EXPECT_EQ(uint32_t(r[REG_EIP]), uint32_t(uintptr_t(rep_movsb)) + 2);
}

TEST_F(VgaWindow, TheLinearViewGoesThroughTheDataPathToo) {
    linear_write(0xA0100, 0x11223344, 4);
    EXPECT_EQ(planes_at(0x100), (Planes{0x44, 0x44, 0x44, 0x44}));
    EXPECT_EQ(planes_at(0x103), (Planes{0x11, 0x11, 0x11, 0x11}));
    gc(4, 2);
    EXPECT_EQ(linear_read(0xA0102, 2), 0x1122u);
    // Four bytes from 9FFFEh straddle the boundary, two on each side. Of AABBCCDDh, DDh and CCh
    // stay in low memory, while BBh and AAh go to window offsets 0 and 1.
    uint32_t below = linear_read(0x9FFFE, 4);
    linear_write(0x9FFFE, 0xAABBCCDD, 4);
    EXPECT_EQ(linear_read(0x9FFFE, 2), 0xCCDDu) << "the low-memory half in place";
    EXPECT_EQ(vga_plane(2)[1], 0xAA) << "the window half through the data path";
    linear_write(0x9FFFE, below, 4);
}

}  // namespace
}  // namespace kalvo::platform
