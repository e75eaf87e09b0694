// PNG files of the screen's picture, through libpng. Writing allocates from
// a static arena and writes with write(2) only, so that the exit path (a
// fatal signal included) can write the picture; reading is for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::platform {

// Writes width x height RGB pixels (rows top to bottom) to path, created or
// truncated. False when the file cannot be written.
bool png_write_rgb(const char* path, const uint8_t* rgb, int width, int height);

// Reads an 8-bit RGB PNG (tests): the pixels, or an empty vector.
std::vector<uint8_t> png_read_rgb(const std::string& path, int& width, int& height);

}  // namespace kalvo::platform
