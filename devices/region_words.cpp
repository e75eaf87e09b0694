/*
 * Region buffers are created by a defining word, which sizes and initialises them, and are then
 * passed by address to the get and put words. Those two take their parameters through one helper
 * that validates the buffer first, since the drivers rely on the size in its header.
 */
#include "devices/region_words.h"

#include "data/builtin_defining_words.h"
#include "devices/graphics_state.h"
#include "devices/region_layout.h"
#include "kernel/builtin_variables.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

constexpr uint32_t max_region_width = 1024;

// ( w h -- w h bytes ): w in 1..#gcols, h in 1..#grows.
void region_size() {
    check_params(2);
    int32_t w = param(1), h = param(0);
    if (w < 1 || w > variable_cell(var_gcols) || h < 1 || h > variable_cell(var_grows))
        raise_error(err_invalid_parameters);
    // w and h stay below the result, so one more cell is needed.
    check_room(1);
    push_param(int32_t(region_total_size(uint32_t(w), uint32_t(h))));
}

// ( w h addr -- ): the header, so that GetVideo and PutVideo know the size;
// palette and pixels zero.
void region_init() {
    uint32_t buffer = uint32_t(param(0));
    uint32_t w = uint32_t(param(2)), h = uint32_t(param(1));
    sys.ForthParamSp += 12;
    uint8_t* bytes = region_bytes(buffer);
    // Zeroing covers the header too, so the header has to be written afterwards.
    for (uint32_t i = 0, n = region_total_size(w, h); i < n; ++i) bytes[i] = 0;
    write_region_header(buffer, w, h);
}

// ( x y region -- ) with the buffer checked.
struct RegionCall {
    int16_t x, y;
    uint32_t buffer;
};
RegionCall region_call() {
    check_params(3);
    RegionCall c{int16_t(param(2)), int16_t(param(1)), uint32_t(param(0))};
    // Checked before the cells are dropped, so a bad buffer raises its error with the parameters
    // still in place.
    check_region_buffer(c.buffer);
    sys.ForthParamSp += 12;
    return c;
}

}  // namespace

void check_region_buffer(uint32_t buffer) {
    uint64_t low = sys.DataLow, high = sys.DataHigh;
    // The header must lie inside the area before its fields can be read.
    if (buffer < low || uint64_t(buffer) + region_pixels_offset > high) raise_error(err_memory);
    const RegionHeader& h = *region_header(buffer);
    if (h.width < 1 || h.width > max_region_width || h.height < 1) raise_error(err_memory);
    // The height has no upper limit of its own, so the sum is done in 64 bits: 512-byte rows times
    // 8388608 is 2^32, which would wrap to 0 in 32 bits.
    uint64_t end = uint64_t(buffer) + uint64_t(region_row_size(h.width)) * h.height + region_pixels_offset;
    if (end > high) raise_error(err_memory);
}

void gen_video_region(SystemAsm& a) { emit_block_defining_word(a, "VideoRegion", region_size, region_init); }

void word_get_video() {
    RegionCall c = region_call();
    const RegionHeader& h = *region_header(c.buffer);
    graphics.drivers.get_region(c.buffer, c.x, c.y, int32_t(h.width), int32_t(h.height));
}

void word_put_video() {
    RegionCall c = region_call();
    // The false leaves the screen's palette alone; only the pixels are drawn.
    graphics.drivers.put_region(c.x, c.y, c.buffer, false);
}

}  // namespace kalvo
