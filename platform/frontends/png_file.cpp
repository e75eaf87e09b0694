/*
 * Writes 8-bit RGB pixels to a PNG file and reads one back. The writer runs libpng on one static
 * arena that each call rewinds, so two writes must not overlap. Errors in encoding or output jump
 * back into the writer, which cleans up and returns false. The reader uses libpng's simplified API
 * and does not touch the arena.
 */
#include "platform/frontends/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

// zlib's deflate state at the default window and memory level (about
// 256 KB) and libpng's row buffers fit with room to spare.
alignas(16) uint8_t arena[1024 * 1024];
size_t arena_used = 0;

png_voidp arena_malloc(png_structp, png_alloc_size_t size) {
    // Rounded up to keep every block 16-byte aligned: 100 becomes 112. A null return makes libpng
    // fail the write.
    size = (size + 15) & ~size_t(15);
    if (size > sizeof arena - arena_used) return nullptr;
    void* p = arena + arena_used;
    arena_used += size;
    return p;
}
void arena_free(png_structp, png_voidp) {}  // the whole arena goes back after the file

void write_data(png_structp png, png_bytep data, png_size_t length) {
    int fd = *static_cast<int*>(png_get_io_ptr(png));
    if (!screen_write(fd, reinterpret_cast<const char*>(data), length)) png_error(png, "write");
}
void flush_data(png_structp) {}
// libpng requires that an error handler not return; this lands in the else branch of
// png_write_rgb, with nothing printed.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

}  // namespace

bool png_write_rgb(const char* path, const uint8_t* rgb, int width, int height) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Must precede the create call, whose own allocations already come from the arena.
    arena_used = 0;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning,
                                                nullptr, arena_malloc, arena_free);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &fd, write_data, flush_data);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // close comes first so that it runs even after a failure; its own error also fails the write.
    return close(fd) == 0 && ok;
}

std::vector<uint8_t> png_read_rgb(const std::string& path, int& width, int& height) {
    width = height = 0;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set after the begin call, which fills in the file's own format.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = int(image.width), height = int(image.height);
    return pixels;
}

}  // namespace kalvo::platform
