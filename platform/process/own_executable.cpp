#define _FILE_OFFSET_BITS 64  // the size check needs the file's real size
#include "platform/process/own_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalvo::platform {
namespace {

int fd = -1;

}  // namespace

bool own_executable_open(uint32_t& size) {
    own_executable_close();
    // The kernel's link to the image the process was started from, not the
    // path it was started by.
    fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(UINT32_MAX)) {
        own_executable_close();
        return false;
    }
    size = uint32_t(st.st_size);
    return true;
}

bool own_executable_read(uint32_t offset, void* buffer, uint32_t count) {
    if (fd < 0) return false;
    auto* to = static_cast<char*>(buffer);
    uint64_t at = offset;
    while (count > 0) {
        ssize_t n = pread(fd, to, count, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        at += uint64_t(n);
        count -= uint32_t(n);
    }
    return true;
}

void own_executable_close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace kalvo::platform
