/*
 * Output through write() and stack buffers alone, without stdio or allocation, as signal handlers
 * need.
 */
#include "platform/frontends/screen_write.h"

#include <unistd.h>

#include <cerrno>

namespace kalvo::platform {

bool screen_write(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

int format_decimal(unsigned v, char* out) {
    char digits[10];
    int n = 0;
    // Lowest digit first, and at least one even for 0: 405 gives 5, 0, 4.
    do digits[n++] = char('0' + v % 10), v /= 10;
    while (v);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

}  // namespace kalvo::platform
