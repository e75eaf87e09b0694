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

}  // namespace kalvo::platform
