#include "platform/frontends/screen_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/video_bios.h"
#include "platform/frontends/cp437.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

// The host's longest path (PATH_MAX), with its NUL.
constexpr int path_max = 4096;
char dump_path[path_max];
bool armed = false;

// The widest character grid of the modes (800x600: 100 columns).
constexpr int max_cols = 128;

// Decimal digits of v at out; returns the count.
int decimal(unsigned v, char* out) {
    char digits[10];
    int n = 0;
    do digits[n++] = char('0' + v % 10), v /= 10;
    while (v);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

enum class Dump { written, no_reader, failed };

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
    n += decimal(v.cursor.x, tail + n);
    tail[n++] = ' ';
    n += decimal(v.cursor.y, tail + n);
    std::memcpy(tail + n, " page ", 6);
    n += 6;
    n += decimal(v.page, tail + n);
    tail[n++] = '\n';
    ok = ok && screen_write(fd, tail, size_t(n));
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
