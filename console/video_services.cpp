/*
 * Each function fills a register image, runs interrupt 10h on it and reads any result back from
 * the same image. The shared start sets the function number in AH and the output page in BH, so a
 * function that needs BH for something else overwrites it before the interrupt runs.
 */
#include "console/video_services.h"

#include "kernel/bios_output.h"
#include "kernel/system_vars.h"
#include "platform/bios/video_bios.h"
#include "platform/process/register_image.h"

namespace kalvo {
namespace {

using platform::RegImage;

RegImage call(uint8_t ah) {
    RegImage r;
    r.set_ah(ah);
    r.set_bh(output_page());
    return r;
}

// The image is input and output at once: afterwards its registers hold what the BIOS returned, and
// the returned reference lets a caller read one directly.
RegImage& run(RegImage& r) {
    platform::video_int10(r);
    return r;
}

// A low-memory address as the BIOS takes it: a segment and an offset below 16.
void point_es(RegImage& r, uint32_t address, uint32_t& offset_register) {
    // Address 0x12345 gives ES 0x1234 and offset 5. The segment keeps 16 bits, so an address of 1
    // MB or more would lose its top bits.
    r.es = uint16_t(address >> 4);
    offset_register = address & 15;
}

}  // namespace

void bios_set_cursor(int32_t x, int32_t y) {
    RegImage r = call(0x02);
    r.set_dl(uint8_t(x));
    r.set_dh(uint8_t(y));
    run(r);
}

ScreenXY bios_cursor() {
    RegImage r = call(0x03);
    run(r);
    return ScreenXY{r.dl(), r.dh()};
}

uint16_t bios_read_cell() {
    RegImage r = call(0x08);
    return run(r).ax();
}

void bios_write_cells(uint8_t ch, uint8_t attr, int32_t count) {
    RegImage r = call(0x09);
    r.set_al(ch);
    r.set_bl(attr);
    // Only the low 16 bits of the count survive: 65536 becomes 0.
    r.set_cx(uint16_t(count));
    run(r);
}

void bios_write_string(uint32_t text, int32_t count, uint8_t attr, int32_t x, int32_t y, bool move_cursor) {
    RegImage r = call(0x13);
    r.set_al(move_cursor ? 1 : 0);
    r.set_bl(attr);
    r.set_cx(uint16_t(count));
    r.set_dl(uint8_t(x));
    r.set_dh(uint8_t(y));
    // This function takes its text at ES:BP, hence the offset in EBP.
    point_es(r, text, r.ebp);
    run(r);
}

void bios_select_page(uint8_t page) {
    RegImage r = call(0x05);
    r.set_al(page);
    run(r);
}

void bios_scroll(bool up, uint8_t lines, uint8_t attr, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    RegImage r = call(up ? 0x06 : 0x07);
    r.set_al(lines);
    // BH carries the blank rows' attribute here, replacing the page.
    r.set_bh(attr);
    r.set_ch(uint8_t(top));
    r.set_cl(uint8_t(left));
    r.set_dh(uint8_t(bottom));
    r.set_dl(uint8_t(right));
    run(r);
}

void bios_set_mode(uint8_t mode) {
    RegImage r = call(0x00);
    r.set_al(mode);
    run(r);
}

uint8_t bios_mode() {
    RegImage r = call(0x0F);
    return run(r).al();
}

uint8_t bios_columns() {
    RegImage r = call(0x0F);
    // AH held the function number until the interrupt replaced it with the columns.
    return run(r).ah();
}

// A 25-row screen gives 24.
uint8_t bios_last_row() {
    RegImage r = call(0x11);
    r.set_al(0x30);
    r.set_bh(0);  // which font's pointer: none wanted, the rows come anyway
    return run(r).dl();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
    RegImage r = call(0x01);
    r.set_ch(start);
    r.set_cl(end);
    run(r);
}

void bios_load_rom_font(uint8_t function) {
    RegImage r = call(0x11);
    r.set_al(function);
    r.set_bl(0);  // font block 0
    run(r);
}

// The result points into the one shared buffer, so the next call overwrites it.
const uint8_t* bios_video_state() {
    RegImage r = call(0x1B);
    r.set_bx(0);  // implementation type 0
    point_es(r, sys.VideoStateBuffer, r.edi);
    run(r);
    return reinterpret_cast<const uint8_t*>(uintptr_t(sys.VideoStateBuffer));
}

}  // namespace kalvo
