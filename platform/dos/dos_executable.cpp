#include "platform/dos/dos_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_drive.h"
#include "platform/dos/dos_files.h"

namespace kalvo::platform {
namespace {

// The directory that holds the name, the name in it and the new file's
// temporary name beside it: "." and the name, then a number that no other
// file there has ("APP.EXE" is written as ".APP.EXE.1234.0").
int directory_fd = -1;
char final_name[256];
char temporary_name[256 + 32];
int file_fd = -1;
unsigned attempt;

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void forget() {
    close_fd(file_fd);
    close_fd(directory_fd);
}

uint16_t error_of(int error_number) { return dos_error_from_errno(error_number); }

// Whether the resolved name may be replaced: what DOS would let a create
// truncate (and a delete remove).
uint16_t replaceable(const ResolvedName& r) {
    switch (r.kind) {
        case EntryKind::missing: return 0;
        case EntryKind::file: return r.read_only || dos_file_in_use(r.device, r.inode) ? dos_access_denied : 0;
        default: return dos_access_denied;
    }
}

uint16_t create_temporary() {
    for (int tries = 0; tries < 100; ++tries) {
        std::snprintf(temporary_name, sizeof temporary_name, ".%s.%d.%u", final_name, int(getpid()), attempt++);
        // The mask decides the bits that stay, as for any program the host
        // links: with the usual 022, rwxr-xr-x.
        file_fd = openat(directory_fd, temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
        if (file_fd >= 0) return 0;
        if (errno != EEXIST) return error_of(errno);
    }
    return dos_access_denied;
}

}  // namespace

uint16_t executable_begin(const char* dos_name) {
    forget();
    temporary_name[0] = 0;
    ResolvedName r = resolve_dos_name(dos_name, FinalLink::follow);
    uint16_t error = r.error ? r.error : replaceable(r);
    size_t length = error ? 0 : std::strlen(r.name);
    if (!error && length >= sizeof final_name) error = dos_path_not_found;
    if (!error) {
        std::memcpy(final_name, r.name, length + 1);
        directory_fd = fcntl(r.directory, F_DUPFD_CLOEXEC, 0);
        if (directory_fd < 0) error = error_of(errno);
    }
    release_resolved_name();
    if (!error) error = create_temporary();
    if (error) {
        temporary_name[0] = 0;
        forget();
    }
    return error;
}

uint16_t executable_write(const void* data, uint32_t count) {
    if (file_fd < 0) return dos_invalid_handle;
    const char* from = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = write(file_fd, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno != ENOSPC ? error_of(errno) : uint16_t(dos_access_denied);
        from += n;
        count -= uint32_t(n);
    }
    return 0;
}

uint16_t executable_finish() {
    if (file_fd < 0) return dos_invalid_handle;
    int closed = close(file_fd);
    file_fd = -1;
    uint16_t error = closed != 0 ? error_of(errno) : 0;
    if (!error && renameat(directory_fd, temporary_name, directory_fd, final_name) != 0) error = error_of(errno);
    if (error) unlinkat(directory_fd, temporary_name, 0);
    temporary_name[0] = 0;
    forget();
    return error;
}

void executable_abandon() {
    if (directory_fd >= 0 && temporary_name[0]) unlinkat(directory_fd, temporary_name, 0);
    temporary_name[0] = 0;
    forget();
}

}  // namespace kalvo::platform
