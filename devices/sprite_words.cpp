#include "devices/sprite_words.h"

#include "data/builtin_defining_words.h"
#include "devices/graphics_state.h"
#include "devices/region_layout.h"
#include "devices/region_words.h"
#include "kernel/ctrl_break.h"
#include "kernel/data_records.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"

namespace kalvo {
namespace {

constexpr uint8_t flag_initialised = 0xFF;
constexpr int slot_count = 16;

uint32_t picture_size(const SpriteRecord& s) { return uint32_t(s.width) * s.height; }

bool side_in_range(int32_t n) { return n >= 1 && n <= sprite_max_side; }

// ( w h -- w h bytes ): the record's size with the mode's image size.
void sprite_size() {
    check_params(2);
    int32_t w = param(1), h = param(0);
    if (!side_in_range(w) || !side_in_range(h)) raise_error(err_invalid_parameters);
    uint32_t image = graphics.drivers.get_region(0, 0, 0, w, h);
    check_room(1);
    push_param(int32_t(sizeof(SpriteRecord) + uint32_t(w * h) + image));
}

// ( w h addr -- ): the magic, a clear flag and slots, the sizes; the picture
// and the image's pixels and palette start as zeros.
void sprite_init() {
    uint32_t address = uint32_t(param(0));
    uint16_t w = uint16_t(param(2)), h = uint16_t(param(1));
    sys.ForthParamSp += 12;
    auto& s = *reinterpret_cast<SpriteRecord*>(uintptr_t(address));
    uint32_t image = graphics.drivers.get_region(0, 0, 0, w, h);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(uintptr_t(address));
    for (uint32_t i = 0, n = uint32_t(sizeof(SpriteRecord)) + uint32_t(w) * h + image; i < n; ++i) bytes[i] = 0;
    s.magic = sprite_magic;
    s.width = w;
    s.height = h;
    s.image_offset = uint32_t(sizeof(SpriteRecord)) + uint32_t(w) * h;
    s.image_size = image;
    // The image is a region of the sprite's size from the start (a blank
    // one), so that a sprite whose init_sprite failed after setting the
    // flag still draws.
    write_region_header(address + s.image_offset, w, h);
}

bool inside_data(uint64_t address, uint64_t size) {
    return address >= sys.DataLow && address + size <= sys.DataHigh;
}

// The sprite at the address: inside the used data dictionary (error 7) and
// carrying the magic (error 122), its picture and image inside too, the
// image as large as its size says (init_sprite's scratch image is that
// size: a smaller one would put it on the data in use).
SpriteRecord& sprite_at(int32_t cell) {
    uint32_t address = uint32_t(cell);
    if (!inside_data(address, sizeof(SpriteRecord))) raise_error(err_memory);
    auto& s = *reinterpret_cast<SpriteRecord*>(uintptr_t(address));
    if (s.magic != sprite_magic) raise_error(err_not_a_sprite);
    if (!side_in_range(s.width) || !side_in_range(s.height) ||
        s.image_offset != sizeof(SpriteRecord) + picture_size(s) ||
        s.image_size != region_total_size(s.width, s.height) ||
        !inside_data(address, uint64_t(s.image_offset) + s.image_size))
        raise_error(err_memory);
    return s;
}

uint8_t* picture(SpriteRecord& s) { return reinterpret_cast<uint8_t*>(&s) + sizeof(SpriteRecord); }
uint32_t image(SpriteRecord& s) { return uint32_t(uintptr_t(&s)) + s.image_offset; }

// The slot of a defining character, searched in order up to the first free
// one; -1 when it is not there.
int slot_of(const SpriteRecord& s, uint8_t ch) {
    for (int i = 0; i < slot_count && s.characters[i]; ++i)
        if (s.characters[i] == ch) return i;
    return -1;
}

}  // namespace

void gen_sprite(SystemAsm& a) { emit_block_defining_word(a, "sprite", sprite_size, sprite_init); }

void word_to_color_sprite() {
    check_params(3);
    SpriteRecord& s = sprite_at(param(0));
    uint8_t ch = uint8_t(param(2)), colour = uint8_t(param(1));
    int free = 0;
    while (free < slot_count && s.characters[free]) ++free;
    if (free == slot_count) raise_error(err_invalid_parameters);
    s.characters[free] = ch;
    s.colours[free] = colour;
    sys.ForthParamSp += 12;
}

void word_to_sprite() {
    check_params(3);
    SpriteRecord& s = sprite_at(param(0));
    int32_t row = param(2);
    uint32_t text = uint32_t(param(1));
    if (row < 0 || row >= s.height) raise_error(err_invalid_parameters);
    check_string(text);
    const auto* header = reinterpret_cast<const StringHeader*>(uintptr_t(text) - sizeof(StringHeader));
    if (header->length != s.width) raise_error(err_sprite_length);
    const uint8_t* chars = reinterpret_cast<const uint8_t*>(uintptr_t(text));
    // Every character is checked before the row changes.
    for (int i = 0; i < s.width; ++i)
        if (slot_of(s, chars[i]) < 0) raise_error(err_sprite_character);
    uint8_t* line = picture(s) + uint32_t(row) * s.width;
    for (int i = 0; i < s.width; ++i) line[i] = s.colours[slot_of(s, chars[i])];
    sys.ForthParamSp += 12;
}

void word_init_sprite() {
    check_params(1);
    SpriteRecord& s = sprite_at(param(0));
    ctrl_break_off();
    s.initialised = flag_initialised;
    // The scratch image: the image's size just below the data in use.
    uint32_t size = s.image_size, code_end = sys.CodeBase + sys.CodeHere;
    if (size > sys.DataLow || sys.DataLow - size < code_end) raise_error(err_allot_failed);
    uint32_t scratch = sys.DataLow - size;
    region_header(scratch)->width = s.width;
    region_header(scratch)->height = s.height;
    graphics.drivers.get_region(scratch, 0, 0, s.width, s.height);
    uint8_t write_mode = graphics.mode.write_mode;
    graphics.mode.write_mode = gmode_copy;
    const uint8_t* p = picture(s);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) graphics.drivers.set_pixel(int16_t(x), int16_t(y), p[y * s.width + x]);
    graphics.drivers.get_region(image(s), 0, 0, s.width, s.height);
    graphics.drivers.put_region(0, 0, scratch, false);
    graphics.mode.write_mode = write_mode;
    sys.ForthParamSp += 4;
    ctrl_break_restore();
}

void word_draw_sprite() {
    check_params(3);
    SpriteRecord& s = sprite_at(param(0));
    if (s.initialised != flag_initialised) raise_error(err_sprite_not_initialized);
    int16_t x = int16_t(param(2)), y = int16_t(param(1));
    uint32_t buffer = image(s);
    check_region_buffer(buffer);
    sys.ForthParamSp += 12;
    ctrl_break_off();
    graphics.drivers.put_region(x, y, buffer, false);
    ctrl_break_restore();
}

}  // namespace kalvo
