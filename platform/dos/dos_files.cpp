// DOS's file functions over host file descriptors, with the process's handle
// table in static storage.
#define _FILE_OFFSET_BITS 64  // host files, sizes and inode numbers beyond 32 bits
// glibc accepts 64-bit times only together with 64-bit file offsets, and both settings must stand
// before the first header.
#define _TIME_BITS 64         // dates past 2038
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kalvo::platform {
namespace {

// DOS gives a process a table of 20 handles; the first five are its standard
// devices.
constexpr uint16_t handle_count = 20;
// The table's slots below this stay unused, which leaves 20 - 5 = 15 files open at a time.
constexpr uint16_t first_file_handle = 5;

// decode_mode compares against the highest value here and in Sharing, so both must keep the mode
// byte's numbers, without gaps.
enum Access : uint8_t { access_read = 0, access_write = 1, access_read_write = 2 };
enum Sharing : uint8_t {
    share_compatibility = 0,
    share_deny_all = 1,
    share_deny_write = 2,
    share_deny_read = 3,
    share_deny_none = 4,
};

struct OpenMode {
    uint8_t access, sharing;
};

// A slot counts only while in_use is set; after dos_close the other fields keep stale values. The
// device and inode identify the host file, so two DOS names that reach one file are recognised as
// the same.
struct OpenFile {
    bool in_use;
    int fd;
    OpenMode mode;
    uint64_t device, inode;
};

OpenFile open_files[handle_count];

DosResult ok(uint32_t value) { return DosResult{false, value}; }
DosResult fail(uint16_t error) { return DosResult{true, error}; }
// Must come before close or another host call that may overwrite errno.
DosResult fail_errno() { return fail(dos_error_from_errno(errno)); }

bool reads(uint8_t access) { return access != access_write; }
bool writes(uint8_t access) { return access != access_read; }

// Access sits in bits 0..2 and sharing in bits 4..6; bits 3 and 7 are ignored. 0x42 gives access 2
// (read and write) and sharing 4 (deny none), while 0x43 fails because there is no access 3. out
// is filled even when the result is false.
bool decode_mode(uint8_t mode, OpenMode& out) {
    out.access = mode & 0x07;
    out.sharing = (mode >> 4) & 0x07;
    return out.access <= access_read_write && out.sharing <= share_deny_none;
}

int host_access_flags(uint8_t access) {
    return access == access_read ? O_RDONLY : access == access_write ? O_WRONLY : O_RDWR;
}

// Gives nullptr for the standard handles 0..4, for numbers from 20 up and for free slots; the
// callers report these as an invalid handle.
OpenFile* file_of(uint16_t handle) {
    if (handle < first_file_handle || handle >= handle_count || !open_files[handle].in_use) return nullptr;
    return &open_files[handle];
}

// Gives the lowest free handle, or -1 when the table is full. The opening functions also ask
// before they resolve the name, so that a full table fails the call before a file is created or
// truncated.
int free_handle() {
    for (uint16_t h = first_file_handle; h < handle_count; ++h)
        if (!open_files[h].in_use) return h;
    return -1;
}

bool is_open(uint64_t device, uint64_t inode) {
    for (const OpenFile& f : open_files)
        if (f.in_use && f.device == device && f.inode == inode) return true;
    return false;
}

// Whether one handle's mode refuses another's access, in either direction.
bool denies(OpenMode holder, OpenMode other) {
    // A holder with deny write refuses another that reads and writes, but lets a plain reader in.
    // Compatibility and deny none refuse nothing here.
    return holder.sharing == share_deny_all || (holder.sharing == share_deny_write && writes(other.access)) ||
           (holder.sharing == share_deny_read && reads(other.access));
}

// Tested both ways: the handles already open must allow the new access, and the new mode must
// tolerate theirs. A reader asking for deny write fails while another handle can write the file,
// even if that handle denies nothing.
bool sharing_conflict(uint64_t device, uint64_t inode, OpenMode wanted) {
    for (const OpenFile& f : open_files)
        if (f.in_use && f.device == device && f.inode == inode && (denies(f.mode, wanted) || denies(wanted, f.mode)))
            return true;
    return false;
}

// Makes an opened host descriptor a handle. Refuses what is not a regular
// file (a pipe would block every read) and what the sharing modes forbid.
DosResult take_handle(int fd, OpenMode mode, bool check_sharing) {
    // The descriptor belongs to this function from here on: it ends up in the table or is closed.
    // The identity recorded is that of the file really opened, not the one the earlier resolution
    // saw.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        DosResult failure = fail_errno();
        close(fd);
        return failure;
    }
    uint64_t device = st.st_dev, inode = st.st_ino;
    if (!S_ISREG(st.st_mode) || (check_sharing && sharing_conflict(device, inode, mode))) {
        close(fd);
        return fail(dos_access_denied);
    }
    int handle = free_handle();
    if (handle < 0) {
        close(fd);
        return fail(dos_too_many_open_files);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    open_files[handle] = OpenFile{true, fd, mode, device, inode};
    return ok(uint32_t(handle));
}

// Opens an existing regular file. O_NONBLOCK keeps a pipe that replaced the
// file since its resolution from blocking the open; it is cleared once the
// file is known to be regular.
DosResult open_existing(const ResolvedName& name, OpenMode mode, bool truncate) {
    if (name.kind != EntryKind::file) return fail(dos_access_denied);
    // Checked here as well as by the host, which lets a privileged user write to such a file.
    if (name.read_only && writes(mode.access)) return fail(dos_access_denied);
    // O_NOFOLLOW makes the open fail if a link has taken the file's place since the resolution.
    int fd = openat(name.directory, name.name, host_access_flags(mode.access) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail_errno();
    DosResult result = take_handle(fd, mode, true);
    // Truncation waits until take_handle has passed the sharing check; O_TRUNC in the open would
    // empty a file that is then refused.
    if (!result.carry && truncate && ftruncate(fd, 0) != 0) {
        DosResult failure = fail_errno();
        dos_close(uint16_t(result.value));
        return failure;
    }
    return result;
}

DosResult create_new(const ResolvedName& name, OpenMode mode, uint16_t attributes) {
    // The host's file mask still takes bits away. 0444 does not restrict the descriptor this open
    // returns, so a file created read-only can be written through its first handle.
    mode_t permissions = (attributes & dos_attribute_read_only) ? 0444 : 0666;
    // With O_EXCL a name that has appeared since the resolution makes the call fail, reported as
    // access denied, and that file stays untouched.
    int fd = openat(name.directory, name.name,
                    host_access_flags(mode.access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return fail_errno();
    // A file just created cannot be in the table yet, so the sharing check is skipped.
    return take_handle(fd, mode, false);
}

// Nothing by that name: a missing file, or a link to a missing one.
bool absent(const ResolvedName& name) {
    return name.kind == EntryKind::missing || name.kind == EntryKind::unreachable;
}

bool creatable_attributes(uint16_t attributes) {
    return (attributes & (dos_attribute_volume | dos_attribute_directory)) == 0;
}

// Resolves the name, has work act on it, and lets go of the directory the
// resolution holds.
template <typename Work>
DosResult on_resolved(const char* name, FinalLink final_link, Work work) {
    // The resolution's directory and name last until the release below, so work must be done with
    // them when it returns and must not resolve another name. A failed resolution skips work.
    ResolvedName resolved = resolve_dos_name(name, final_link);
    DosResult result = resolved.error ? fail(resolved.error) : work(resolved);
    release_resolved_name();
    return result;
}

}  // namespace

DosResult dos_create(const char* name, uint16_t attributes) {
    if (!creatable_attributes(attributes)) return fail(dos_access_denied);
    if (free_handle() < 0) return fail(dos_too_many_open_files);
    return on_resolved(name, FinalLink::follow, [&](const ResolvedName& resolved) {
        const OpenMode mode{access_read_write, share_compatibility};
        // Directories, devices and links to missing entries go on to open_existing, which refuses
        // them.
        if (resolved.kind == EntryKind::missing) return create_new(resolved, mode, attributes);
        DosResult result = open_existing(resolved, mode, true);
        // The permissions change after the open, so this handle keeps its write access while later
        // opens for writing are refused.
        if (!result.carry && (attributes & dos_attribute_read_only))
            fchmod(open_files[result.value].fd, 0444);
        return result;
    });
}

DosResult dos_open(const char* name, uint8_t mode_byte) {
    OpenMode mode;
    if (!decode_mode(mode_byte, mode)) return fail(dos_invalid_access_code);
    if (free_handle() < 0) return fail(dos_too_many_open_files);
    return on_resolved(name, FinalLink::follow, [&](const ResolvedName& resolved) {
        if (absent(resolved)) return fail(dos_file_not_found);
        return open_existing(resolved, mode, false);
    });
}

DosResult dos_extended_open(const char* name, uint16_t mode_word, uint16_t attributes, uint16_t action,
                            uint16_t* action_taken) {
    OpenMode mode;
    if (!decode_mode(uint8_t(mode_word), mode)) return fail(dos_invalid_access_code);
    // The low four bits choose what happens to an existing file (0 fail, 1 open, 2 truncate), the
    // next four to a missing one (0 fail, 1 create). 0x12 truncates or creates; 0x01 opens what
    // exists and fails otherwise.
    uint16_t if_exists = action & 0x0F, if_missing = (action >> 4) & 0x0F;
    if (if_exists > 2 || if_missing > 1 || (action & 0xFF00)) return fail(dos_invalid_function);
    if (free_handle() < 0) return fail(dos_too_many_open_files);
    return on_resolved(name, FinalLink::follow, [&](const ResolvedName& resolved) {
        uint16_t taken;
        DosResult result;
        if (absent(resolved)) {
            if (if_missing == 0) return fail(dos_file_not_found);
            if (resolved.kind == EntryKind::unreachable || !creatable_attributes(attributes))
                return fail(dos_access_denied);
            result = create_new(resolved, mode, attributes);
            taken = 2;
        } else {
            // A directory or device passes this test and gets access denied from open_existing,
            // whatever the action.
            if (resolved.kind == EntryKind::file && if_exists == 0) return fail(dos_file_exists);
            result = open_existing(resolved, mode, if_exists == 2);
            taken = if_exists == 2 ? 3 : 1;
        }
        // Reports 1 for opened, 2 for created, 3 for truncated; a failed call leaves the caller's
        // variable alone.
        if (!result.carry && action_taken) *action_taken = taken;
        return result;
    });
}

DosResult dos_close(uint16_t handle) {
    OpenFile* f = file_of(handle);
    if (!f) return fail(dos_invalid_handle);
    close(f->fd);  // the descriptor is released even when close reports an error
    f->in_use = false;
    return ok(0);
}

DosResult dos_read(uint16_t handle, void* buffer, uint32_t count) {
    OpenFile* f = file_of(handle);
    if (!f) return fail(dos_invalid_handle);
    if (!reads(f->mode.access)) return fail(dos_access_denied);
    auto* to = static_cast<char*>(buffer);
    uint32_t total = 0;
    // The host may deliver fewer bytes than asked, so the loop runs on to count or the end of the
    // file. At the end the result is success with 0 bytes.
    while (total < count) {
        ssize_t got = read(f->fd, to + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return total > 0 ? ok(total) : fail_errno();  // the error shows on the next call
        if (got == 0) break;
        total += uint32_t(got);
    }
    return ok(total);
}

DosResult dos_write(uint16_t handle, const void* buffer, uint32_t count) {
    OpenFile* f = file_of(handle);
    if (!f) return fail(dos_invalid_handle);
    if (!writes(f->mode.access)) return fail(dos_access_denied);
    // Writing no bytes sets the file's length to the current position: at position 100, a 300-byte
    // file is cut to 100 bytes and a 50-byte one grows to 100.
    if (count == 0) {
        off_t position = lseek(f->fd, 0, SEEK_CUR);
        if (position < 0 || ftruncate(f->fd, position) != 0) return fail_errno();
        return ok(0);
    }
    auto* from = static_cast<const char*>(buffer);
    uint32_t total = 0;
    // A full disk counts as success with fewer bytes than requested, possibly 0, so the caller has
    // to compare the count.
    while (total < count) {
        ssize_t put = write(f->fd, from + total, count - total);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;  // full: a short count
        if (put < 0) return total > 0 ? ok(total) : fail_errno();
        total += uint32_t(put);
    }
    return ok(total);
}

DosResult dos_seek(uint16_t handle, int32_t offset, uint8_t origin) {
    OpenFile* f = file_of(handle);
    if (!f) return fail(dos_invalid_handle);
    int64_t base;
    if (origin == 0) {
        base = 0;
    } else if (origin == 1) {
        base = lseek(f->fd, 0, SEEK_CUR);
    } else if (origin == 2) {
        struct stat st;
        base = fstat(f->fd, &st) == 0 ? int64_t(st.st_size) : -1;
    } else {
        return fail(dos_invalid_function);
    }
    if (base < 0) return fail_errno();
    // The 64-bit sum cannot wrap: 4294967290 + 10 is refused instead of becoming 4. From the end
    // of a 100-byte file, -10 gives 90. A refused seek leaves the position as it was, and one
    // beyond the end of the file is allowed.
    int64_t position = base + offset;
    if (position < 0 || position > int64_t(UINT32_MAX)) return fail(dos_seek_error);
    if (lseek(f->fd, off_t(position), SEEK_SET) < 0) return fail_errno();
    return ok(uint32_t(position));
}

// Sharing modes play no part: one open handle is enough to keep executable_begin from replacing
// the file.
bool dos_file_in_use(uint64_t device, uint64_t inode) { return is_open(device, inode); }

DosResult dos_delete(const char* name) {
    return on_resolved(name, FinalLink::keep, [](const ResolvedName& resolved) {
        if (absent(resolved)) return fail(dos_file_not_found);
        if (resolved.kind == EntryKind::directory) return fail(dos_access_denied);
        // A link or a device entry goes without its target; a file only when free.
        if (resolved.kind == EntryKind::file && (resolved.read_only || is_open(resolved.device, resolved.inode)))
            return fail(dos_access_denied);
        // With flags 0 the host refuses to remove a directory that has taken the name meanwhile.
        if (unlinkat(resolved.directory, resolved.name, 0) != 0) return fail_errno();
        return ok(0);
    });
}

DosResult dos_rename(const char* old_name, const char* new_name) {
    ResolvedName from = resolve_dos_name(old_name, FinalLink::keep);
    DosResult result = ok(0);
    if (from.error) result = fail(from.error);
    else if (absent(from)) result = fail(dos_file_not_found);
    else if (from.kind != EntryKind::file || is_open(from.device, from.inode)) result = fail(dos_access_denied);
    // The second resolution releases the first: its directory and leaf name
    // are kept aside.
    char leaf[256] = {};
    int directory = -1;
    if (!result.carry) {
        // leaf holds 255 bytes and the NUL; a longer name and a failed duplication both end as a
        // general failure.
        size_t length = std::strlen(from.name);
        directory = length < sizeof leaf ? fcntl(from.directory, F_DUPFD_CLOEXEC, 0) : -1;
        if (directory < 0) result = fail(dos_general_failure);
        else std::memcpy(leaf, from.name, length + 1);
    }
    release_resolved_name();
    if (result.carry) return result;
    result = on_resolved(new_name, FinalLink::keep, [&](const ResolvedName& to) {
        // Names match up to letter case, so a new name that differs from the old one only in case
        // finds the old file and is refused.
        if (to.kind != EntryKind::missing) return fail(dos_access_denied);
        // No replacing: a file made under the new name meanwhile stays.
        if (renameat2(directory, leaf, to.directory, to.name, RENAME_NOREPLACE) != 0) return fail_errno();
        return ok(0);
    });
    close(directory);
    return result;
}

DosResult dos_get_attributes(const char* name) {
    return on_resolved(name, FinalLink::follow, [](const ResolvedName& resolved) {
        if (absent(resolved)) return fail(dos_file_not_found);
        if (resolved.kind == EntryKind::directory) return ok(dos_attribute_directory);
        // Whatever is not a directory is reported with the archive attribute; for a directory the
        // read-only state is left out.
        return ok(dos_attribute_archive | (resolved.read_only ? dos_attribute_read_only : 0));
    });
}

DosDate dos_get_date() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    // Weekdays need no change: Sunday is 0.
    return DosDate{uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
                   uint8_t(local.tm_wday)};
}

DosTime dos_get_time() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    // Hundredths of a second, 0..99: 987654321 ns gives 98.
    return DosTime{uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
                   uint8_t(now.tv_nsec / 10000000)};
}

}  // namespace kalvo::platform
