// The two driver families: the 16-colour planar modes (and the 2- and
// 4-colour modes on the same planes), and the 256-colour mode, whose get
// and put region raise error 124.
#pragma once

#include "devices/graphics_state.h"

namespace kalvo {

extern const GraphicsDrivers planar_drivers;
extern const GraphicsDrivers linear_drivers;

// The planar region drivers (region_drivers.cpp).
uint32_t planar_get_region(uint32_t buffer, int16_t x, int16_t y, int32_t w, int32_t h);
void planar_put_region(int16_t x, int16_t y, uint32_t buffer, bool palette);

}  // namespace kalvo
