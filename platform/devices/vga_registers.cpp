#include "platform/devices/vga_registers.h"

#include <ctime>

namespace kalvo::platform {
namespace {

// ---- VGA register defaults, as the VGA BIOS's mode tables set them -------------
struct ModeTable {
    uint8_t sequencer[VgaRegisters::sequencer_count];
    uint8_t graphics[VgaRegisters::graphics_count];
    uint8_t attribute[VgaRegisters::attribute_count];
    enum Palette : uint8_t { ega64, cga64, vga256 } palette;
};

// The display each mode scans out: kind, visible width and height, and the
// CRT controller's offset register (words per line; doublewords in 13h).
struct ModeDisplay {
    VgaRegisters::Scanout scanout;
    uint16_t width, height;
    uint8_t offset;
};

constexpr ModeDisplay display_for(uint8_t mode) {
    switch (mode) {
    case 0x0D: return {VgaRegisters::planar, 320, 200, 0x14};
    case 0x0E: return {VgaRegisters::planar, 640, 200, 0x28};
    case 0x0F:
    case 0x10: return {VgaRegisters::planar, 640, 350, 0x28};
    case 0x11:
    case 0x12: return {VgaRegisters::planar, 640, 480, 0x28};
    case 0x6A: return {VgaRegisters::planar, 800, 600, 0x32};
    case 0x13: return {VgaRegisters::linear, 320, 200, 0x28};
    case 0x23: return {VgaRegisters::text, 1056, 400, 0x42};  // 132 columns of 8 dots
    default: return {VgaRegisters::text, 720, 400, 0x28};
    }
}

constexpr ModeTable text_table = {
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
     0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    ModeTable::ega64};
// 320x200 and 640x200 in 16 colours (0Dh, 0Eh): CGA-style palette indexes.
constexpr ModeTable planar200_table = {
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
     0x17, 0x01, 0x00, 0x0F, 0x00, 0x00},
    ModeTable::cga64};
// 640x350, 640x480 and 800x600 in 16 colours (10h, 12h, 6Ah).
constexpr ModeTable planar_table = {
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
     0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    ModeTable::ega64};
// 640x480 in 2 colours (11h): one plane, every colour but 0 is white.
constexpr ModeTable mono480_table = {
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0xFF},
    {0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
     0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    ModeTable::ega64};
// 320x200 in 256 colours (13h): chained, linear bytes.
constexpr ModeTable linear256_table = {
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
     0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    ModeTable::vga256};

constexpr const ModeTable& table_for(uint8_t mode) {
    switch (mode) {
    case 0x0D:
    case 0x0E: return planar200_table;
    case 0x0F:
    case 0x10:
    case 0x12:
    case 0x6A: return planar_table;
    case 0x11: return mono480_table;
    case 0x13: return linear256_table;
    default: return text_table;
    }
}

using Rgb = uint8_t[3];

constexpr void set_rgb(Rgb& e, int r, int g, int b) {
    e[0] = uint8_t(r), e[1] = uint8_t(g), e[2] = uint8_t(b);
}

// The 64 EGA colours: index bits 0..2 blue, green, red at 2/3, bits 3..5 the
// same at 1/3 (full scale 3Fh).
constexpr void ega64_entry(Rgb& e, int i) {
    auto level = [i](int hi, int lo) { return ((i >> hi) & 1) * 0x2A + ((i >> lo) & 1) * 0x15; };
    set_rgb(e, level(2, 5), level(1, 4), level(0, 3));
}

// The 200-line modes' palette: bits 0..2 blue, green, red, bit 4 intensity,
// and the CGA's brown for colour 6.
constexpr void cga64_entry(Rgb& e, int i) {
    int intensity = ((i >> 4) & 1) * 0x15;
    int r = ((i >> 2) & 1) * 0x2A + intensity, g = ((i >> 1) & 1) * 0x2A + intensity,
        b = (i & 1) * 0x2A + intensity;
    if ((i & 0x17) == 0x06) g = 0x15;
    set_rgb(e, r, g, b);
}

// The VGA's 256-colour default: the 16 CGA colours, 16 greys, then nine hue
// wheels of 24 (three intensities x three saturations), then 8 blacks.
constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// Per wheel, the five levels from the weakest to the strongest component.
constexpr uint8_t wheel_levels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2D, 0x36, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

constexpr void vga256_entry(Rgb& e, int i) {
    constexpr int cga_order[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                   0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    if (i < 16) return ega64_entry(e, cga_order[i]);
    if (i < 32) return set_rgb(e, greys[i - 16], greys[i - 16], greys[i - 16]);
    if (i >= 248) return set_rgb(e, 0, 0, 0);
    const uint8_t* l = wheel_levels[(i - 32) / 24];
    int step = (i - 32) % 24;
    // Blue to magenta, red, yellow, green, cyan and back: in each sixth one
    // component rises (or falls) through the levels while the others stay.
    int up = step % 4, sixth = step / 4;
    int r = 0, g = 0, b = 0;
    switch (sixth) {
    case 0: r = l[up], g = l[0], b = l[4]; break;
    case 1: r = l[4], g = l[0], b = l[4 - up]; break;
    case 2: r = l[4], g = l[up], b = l[0]; break;
    case 3: r = l[4 - up], g = l[4], b = l[0]; break;
    case 4: r = l[0], g = l[4], b = l[up]; break;
    default: r = l[0], g = l[4 - up], b = l[4]; break;
    }
    set_rgb(e, r, g, b);
}

constexpr VgaRegisters registers_for(uint8_t mode) {
    const ModeTable& t = table_for(mode);
    VgaRegisters v{};
    for (int i = 0; i < VgaRegisters::sequencer_count; ++i) v.sequencer[i] = t.sequencer[i];
    for (int i = 0; i < VgaRegisters::graphics_count; ++i) v.graphics[i] = t.graphics[i];
    for (int i = 0; i < VgaRegisters::attribute_count; ++i) v.attribute[i] = t.attribute[i];
    v.attribute_index = 0x20;  // palette address source: the display runs
    v.attribute_expects_index = true;
    for (int i = 0; i < VgaRegisters::dac_entries; ++i) {
        // The 64-colour palettes fill the DAC four times over.
        if (t.palette == ModeTable::ega64) ega64_entry(v.dac[i], i % 64);
        else if (t.palette == ModeTable::cga64) cga64_entry(v.dac[i], i % 64);
        else vga256_entry(v.dac[i], i);
    }
    ModeDisplay d = display_for(mode);
    v.scanout = d.scanout;
    v.width = d.width;
    v.height = d.height;
    v.crtc[crtc_offset] = d.offset;
    return v;
}

VgaRegisters vga = registers_for(3);

constexpr uint8_t dac_component_mask = 0x3F;  // the DAC's 6-bit components
constexpr uint8_t dac_state_write = 0x00, dac_state_read = 0x03;

// ---- Input status 1 timing: 640x400 at 70 Hz, 25.175 MHz dot clock ----------
constexpr uint64_t line_ns = 31778;     // 800 dots
constexpr uint64_t visible_ns = 25422;  // 640 dots
constexpr uint64_t frame_lines = 449, visible_lines = 400;
constexpr uint64_t retrace_first_line = 412, retrace_lines = 2;

}  // namespace

uint8_t vga_read(uint16_t port) {
    switch (port) {
    case vga_port::attribute: return vga.attribute_index;
    case vga_port::attribute_read: return vga.attribute[vga.attribute_index & 0x1F];
    case vga_port::sequencer_index: return vga.sequencer_index;
    case vga_port::sequencer_data: return vga.sequencer[vga.sequencer_index & 0x07];
    case vga_port::graphics_index: return vga.graphics_index;
    case vga_port::graphics_data: return vga.graphics[vga.graphics_index & 0x0F];
    case vga_port::dac_read_index: return vga.dac_state;
    case vga_port::dac_write_index: return vga.dac_write_index;
    case vga_port::dac_data: {
        uint8_t v = vga.dac[vga.dac_read_index][vga.dac_component];
        if (++vga.dac_component == 3) vga.dac_component = 0, ++vga.dac_read_index;
        return v;
    }
    case vga_port::input_status:
        vga.attribute_expects_index = true;
        return vga_input_status();
    default: return 0xFF;
    }
}

void vga_write(uint16_t port, uint8_t value) {
    switch (port) {
    case vga_port::attribute:
        if (vga.attribute_expects_index) vga.attribute_index = value & 0x3F;
        else vga.attribute[vga.attribute_index & 0x1F] = value;
        vga.attribute_expects_index = !vga.attribute_expects_index;
        break;
    case vga_port::sequencer_index: vga.sequencer_index = value; break;
    case vga_port::sequencer_data: vga.sequencer[vga.sequencer_index & 0x07] = value; break;
    case vga_port::graphics_index: vga.graphics_index = value; break;
    case vga_port::graphics_data: vga.graphics[vga.graphics_index & 0x0F] = value; break;
    case vga_port::dac_read_index:
        vga.dac_read_index = value, vga.dac_component = 0, vga.dac_state = dac_state_read;
        break;
    case vga_port::dac_write_index:
        vga.dac_write_index = value, vga.dac_component = 0, vga.dac_state = dac_state_write;
        break;
    case vga_port::dac_data:
        vga.dac_pending[vga.dac_component] = value & dac_component_mask;
        if (++vga.dac_component == 3) {
            for (int i = 0; i < 3; ++i) vga.dac[vga.dac_write_index][i] = vga.dac_pending[i];
            vga.dac_component = 0;
            ++vga.dac_write_index;
        }
        break;
    default: break;  // 3C1h is read-only; 3DAh writes go to the feature control
    }
}

const VgaRegisters& vga_registers() { return vga; }

void vga_load_mode_defaults(uint8_t mode) { vga = registers_for(mode); }

void vga_set_display_start(uint16_t offset) {
    vga.crtc[crtc_start_high] = uint8_t(offset >> 8);
    vga.crtc[crtc_start_low] = uint8_t(offset);
}

uint16_t vga_display_start() {
    return uint16_t(vga.crtc[crtc_start_high] << 8 | vga.crtc[crtc_start_low]);
}

uint8_t vga_input_status() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    uint64_t ns = uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
    uint64_t in_frame = ns % (frame_lines * line_ns);
    uint64_t line = in_frame / line_ns;
    uint8_t status = 0;
    if (line >= visible_lines || in_frame % line_ns >= visible_ns) status |= vga_display_disabled;
    if (line >= retrace_first_line && line < retrace_first_line + retrace_lines)
        status |= vga_vertical_retrace;
    return status;
}

}  // namespace kalvo::platform
