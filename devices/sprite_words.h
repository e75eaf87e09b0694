// Sprites: small pictures defined in text, rendered once into a region
// image by the current mode's drivers and then drawn anywhere with the put
// region driver in the current write mode.
//
// The record, in the data dictionary:
//   0   4 bytes  magic "TrpS" (53707254h as a little-endian u32)
//   4   u8       initialised: 0 after creation, FFh after init_sprite
//   5   u16      width w, 1..250
//   7   u16      height h, 1..250
//   9   16 bytes defining characters; 0 marks a free slot, filled in order
//   25  16 bytes the colour of each defining character
//   41  u32      offset of the image from the record: 49 + w x h
//   45  u32      size of the image (the region size for w x h)
//   49  w x h    the picture: a colour byte a pixel, row 0 first
//   49 + w x h   the image: a region buffer of the rendered picture
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

#pragma pack(push, 1)
struct SpriteRecord {
    uint32_t magic;
    uint8_t initialised;
    uint16_t width, height;
    uint8_t characters[16];
    uint8_t colours[16];
    uint32_t image_offset;
    uint32_t image_size;
};
#pragma pack(pop)
static_assert(sizeof(SpriteRecord) == 49);

constexpr uint32_t sprite_magic = 0x53707254;  // "TrpS"
constexpr int sprite_max_side = 250;

void gen_sprite(SystemAsm& a);  // sprite ( w h -- ), reads a name
void word_to_color_sprite();    // >color_sprite ( char colour sprite -- )
void word_to_sprite();          // >sprite ( row string sprite -- )
void word_init_sprite();        // init_sprite ( sprite -- )
void word_draw_sprite();        // draw_sprite ( x y sprite -- )

}  // namespace kalvo
