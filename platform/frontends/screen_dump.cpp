#include "platform/frontends/screen_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/video_bios.h"
#include "platform/frontends/console_font.h"
#include "platform/frontends/cp437.h"
#include "platform/frontends/screen_picture.h"
#include "platform/frontends/png_file.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

// The host's longest path (PATH_MAX), with its NUL.
constexpr int path_max = 4096;
char dump_path[path_max];
// The picture's file: the dump itself when its name ends in ".png", else
// the file beside the text dump that a graphics mode's picture goes to.
char picture_path[path_max];
bool picture_only = false;
bool armed = false;
uint8_t frame[frame_max_bytes];

// The widest character grid of the modes (the 132-column text mode).
constexpr int max_cols = 132;

enum class Dump { written, no_reader, failed };

bool ends_with_png(const char* path) {
    size_t n = std::strlen(path);
    return n >= 4 && std::strcmp(path + n - 4, ".png") == 0;
}

// "dir/screen.txt" -> "dir/screen.png"; a name without an extension gets
// ".png" added.
void picture_beside(const char* path, char* out) {
    std::strcpy(out, path);
    char* slash = std::strrchr(out, '/');
    char* dot = std::strrchr(out, '.');
    if (!dot || (slash && dot < slash) || dot == (slash ? slash + 1 : out)) dot = out + std::strlen(out);
    std::strcpy(dot, ".png");
}

// The line that names a graphics mode and its picture file.
bool write_mode_line(int fd, const FrameInfo& f) {
    char line[path_max + 64] = "graphics ";
    int n = 9;
    n += describe_mode(f, line + n, 32);
    line[n++] = ' ';
    size_t len = std::strlen(picture_path);
    std::memcpy(line + n, picture_path, len);
    n += int(len);
    line[n++] = '\n';
    return screen_write(fd, line, size_t(n));
}

Dump dump_picture(const char* path) {
    FrameInfo f = render_picture(frame);
    if (f.width == 0) return Dump::failed;
    return png_write_rgb(path, frame, f.width, f.height) ? Dump::written : Dump::failed;
}

// Opening without waiting: a FIFO that nobody reads would block the exit.
// Writing waits again, so that a slow reader gets the whole dump.
int open_for_dump(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

Dump dump(const char* path) {
    if (picture_only) return dump_picture(path);
    int fd = open_for_dump(path);
    struct stat st;
    if (fd < 0)
        return errno == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode) ? Dump::no_reader
                                                                              : Dump::failed;
    VideoView v = video_displayed_view();
    int cols = v.geometry.cols < max_cols ? v.geometry.cols : max_cols;
    char line[max_cols * cp437_utf8_max + 1];
    bool ok = v.cells != nullptr;
    for (int row = 0; ok && row < v.geometry.rows; ++row) {
        int n = cp437_cells_to_utf8(v.cells + row * v.geometry.cols, cols, line);
        line[n++] = '\n';
        ok = screen_write(fd, line, size_t(n));
    }
    char tail[40] = "cursor ";
    int n = 7;
    n += format_decimal(v.cursor.x, tail + n);
    tail[n++] = ' ';
    n += format_decimal(v.cursor.y, tail + n);
    std::memcpy(tail + n, " page ", 6);
    n += 6;
    n += format_decimal(v.page, tail + n);
    tail[n++] = '\n';
    ok = ok && screen_write(fd, tail, size_t(n));
    if (!v.geometry.text) {
        FrameInfo f = render_picture(frame);
        ok = ok && write_mode_line(fd, f) && f.width && png_write_rgb(picture_path, frame, f.width, f.height);
    }
    return close(fd) == 0 && ok ? Dump::written : Dump::failed;
}

}  // namespace

bool screen_dump_to(const char* path) { return dump(path) == Dump::written; }

void screen_dump_arm() {
    if (armed) return;
    const char* path = std::getenv("KALVO_SCREEN_DUMP");
    if (!path || !*path) return;
    if (std::strlen(path) >= sizeof dump_path) {
        std::fputs("kalvo: KALVO_SCREEN_DUMP: the file name is too long\n", stderr);
        return;
    }
    std::strcpy(dump_path, path);
    picture_only = ends_with_png(path);
    if (!picture_only) {
        if (std::strlen(path) + 5 >= sizeof picture_path) {
            std::fputs("kalvo: KALVO_SCREEN_DUMP: the file name is too long\n", stderr);
            return;
        }
        picture_beside(path, picture_path);
    }
    // The glyphs of a text page's picture, read now: the exit path
    // allocates nothing.
    console_fonts_load();
    armed = true;
}

void screen_dump_at_exit() {
    static const char failed[] = "kalvo: cannot write the screen dump to KALVO_SCREEN_DUMP\n";
    static const char no_reader[] =
        "kalvo: KALVO_SCREEN_DUMP is a FIFO with no reader: the screen dump is skipped\n";
    if (!armed) return;
    switch (dump(dump_path)) {
    case Dump::written: return;
    case Dump::no_reader: screen_write(2, no_reader, sizeof no_reader - 1); return;
    case Dump::failed: screen_write(2, failed, sizeof failed - 1); return;
    }
}

}  // namespace kalvo::platform
