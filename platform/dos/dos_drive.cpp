// DOS name resolution over the drive's host directory. The walk keeps every
// buffer in static storage: file calls run one at a time (threads never switch
// inside one, and no signal handler resolves names), and nothing here may take
// heap memory once the system runs.
#define _FILE_OFFSET_BITS 64  // host files, sizes and inode numbers beyond 32 bits
#include "platform/dos/dos_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kalvo::platform {
namespace {

// The host's own limit on a path handed to it.
constexpr size_t host_path_max = PATH_MAX;
// Names reach DOS through the 256-byte body of the system's scratch string,
// NUL included.
constexpr size_t dos_name_max = 255;
// As many links as the host follows in one path before it calls it a loop.
constexpr int link_expansion_max = 40;

char root[host_path_max];
size_t root_len;
bool root_set;

// The host path under construction: the root, then "/" and one host name per
// component resolved so far.
char path[host_path_max];
size_t path_len;

// What is left to resolve, "/"-separated. A link's target is put in front of
// the rest, so two buffers take turns. The first link_end bytes come from link
// targets: there ".." may not climb above the root, and a missing last name
// may not be created.
char pending_buffers[2][host_path_max];
int pending_index;
char link_target[host_path_max];

// Directory entries for the case-insensitive search.
alignas(8) char dirent_buffer[8192];

void set_root(const char* host_root) {
    char canonical[host_path_max];
    const char* chosen = realpath(host_root, canonical) ? canonical : host_root;
    size_t len = strnlen(chosen, host_path_max - 1);
    memcpy(root, chosen, len);
    root[len] = 0;
    // Kept without a trailing "/", so that root + "/" + name is a path. The
    // host's own root becomes the empty prefix.
    while (len > 0 && root[len - 1] == '/') root[--len] = 0;
    root_len = len;
    root_set = true;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool same_name_ignoring_case(const char* a, const char* b, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// Characters DOS refuses in a name: wildcards, the redirection marks and
// control characters. ":" is allowed only after the drive letter.
bool valid_dos_character(unsigned char c) {
    return c >= 0x20 && !strchr("*?\"<>|:", c);
}

const char* host_path_or_slash() { return path_len == 0 ? "/" : path; }

// Searches the directory path[0..parent_len) for a name equal to the
// len-byte component at path + parent_len + 1 up to letter case; on a match
// the component takes the host's spelling. ASCII letters only: DOS's own
// case mapping of the upper half depends on its country code page.
bool match_ignoring_case(size_t parent_len, size_t len) {
    char* component = path + parent_len + 1;
    path[parent_len] = 0;
    int dir = open(parent_len == 0 ? "/" : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    path[parent_len] = '/';
    if (dir < 0) return false;
    bool found = false;
    for (;;) {
        ssize_t got = getdents64(dir, dirent_buffer, sizeof dirent_buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && !found;) {
            auto* entry = reinterpret_cast<dirent64*>(dirent_buffer + at);
            at += entry->d_reclen;
            if (strlen(entry->d_name) == len && same_name_ignoring_case(entry->d_name, component, len)) {
                memcpy(component, entry->d_name, len);
                found = true;
            }
        }
        if (found) break;
    }
    close(dir);
    return found;
}

// Puts the link's target in front of the pending rest (which starts at pos).
// Returns 0 or a DOS error.
uint16_t expand_link(size_t link_parent_len, const char* pending, size_t pos, size_t& link_end) {
    path[path_len] = 0;
    ssize_t target_len = readlink(path, link_target, sizeof link_target - 1);
    if (target_len < 0) return dos_error_from_errno(errno);
    link_target[target_len] = 0;
    const char* target = link_target;
    if (target[0] == '/') {
        // An absolute target must name the root or a place below it, spelled
        // as the canonical root is.
        if (strncmp(target, root, root_len) != 0 || (target[root_len] != '/' && target[root_len] != 0))
            return dos_access_denied;
        target += root_len;
        path_len = root_len;
    } else {
        path_len = link_parent_len;  // relative to the link's own directory
    }
    path[path_len] = 0;

    size_t len = strlen(target);
    size_t rest_len = strlen(pending + pos);
    if (len + 1 + rest_len >= host_path_max) return dos_path_not_found;
    char* next = pending_buffers[pending_index ^ 1];
    memcpy(next, target, len);
    next[len] = '/';
    memcpy(next + len + 1, pending + pos, rest_len + 1);
    size_t rest_from_links = link_end > pos ? link_end - pos : 0;
    link_end = len + 1 + rest_from_links;
    pending_index ^= 1;
    return 0;
}

ResolvedName failure(uint16_t error) { return ResolvedName{error, EntryKind::missing, false, 0, 0, ""}; }

ResolvedName found(EntryKind kind, const struct stat& st) {
    path[path_len] = 0;
    return ResolvedName{0, kind, (st.st_mode & S_IWUSR) == 0, uint64_t(st.st_dev), uint64_t(st.st_ino),
                        host_path_or_slash()};
}

// Copies the DOS name into the pending buffer with "/" separators, after
// checking its form. Returns 0 or a DOS error.
uint16_t take_dos_name(const char* name) {
    size_t len = strnlen(name, dos_name_max + 1);
    if (len > dos_name_max) return dos_path_not_found;
    if (len >= 2 && name[1] == ':') {
        if (ascii_upper(name[0]) != drive_letter) return dos_path_not_found;
        name += 2;
        len -= 2;
    }
    if (len == 0 || name[len - 1] == '\\' || name[len - 1] == '/') return dos_path_not_found;
    char* pending = pending_buffers[pending_index];
    for (size_t i = 0; i < len; ++i) {
        if (!valid_dos_character(static_cast<unsigned char>(name[i]))) return dos_path_not_found;
        pending[i] = name[i] == '\\' ? '/' : name[i];
    }
    pending[len] = 0;
    return 0;
}

bool only_separators_from(const char* s) {
    while (*s == '/') ++s;
    return *s == 0;
}

}  // namespace

void drive_init(const char* host_root) {
    if (!host_root) {
        host_root = getenv("KALVO_DRIVE");
        if (!host_root || !*host_root) host_root = KALVO_DEFAULT_DRIVE;
    }
    set_root(host_root);
    tzset();
}

const char* drive_root() {
    if (!root_set) drive_init(nullptr);
    return root_len == 0 ? "/" : root;
}

ResolvedName resolve_dos_name(const char* dos_name, FinalLink final_link) {
    if (!root_set) drive_init(nullptr);
    pending_index = 0;
    if (uint16_t error = take_dos_name(dos_name)) return failure(error);

    memcpy(path, root, root_len);
    path_len = root_len;
    path[path_len] = 0;
    size_t pos = 0, link_end = 0;
    int expansions = 0;
    struct stat st;
    if (stat(host_path_or_slash(), &st) != 0) return failure(dos_path_not_found);

    for (;;) {
        const char* pending = pending_buffers[pending_index];
        while (pending[pos] == '/') ++pos;
        if (pending[pos] == 0) return found(EntryKind::directory, st);  // ended on "." or ".."

        size_t start = pos;
        while (pending[pos] != 0 && pending[pos] != '/') ++pos;
        size_t len = pos - start;
        bool from_link = start < link_end;
        bool last = only_separators_from(pending + pos);

        if (len == 1 && pending[start] == '.') continue;
        if (len == 2 && pending[start] == '.' && pending[start + 1] == '.') {
            if (path_len > root_len) {
                while (path[path_len - 1] != '/') --path_len;
                --path_len;
            } else if (from_link) {
                return failure(dos_access_denied);  // a link climbing out of the root
            }
            path[path_len] = 0;
            if (stat(host_path_or_slash(), &st) != 0) return failure(dos_path_not_found);
            continue;
        }

        size_t parent_len = path_len;
        if (parent_len + 1 + len >= host_path_max) return failure(dos_path_not_found);
        path[parent_len] = '/';
        memcpy(path + parent_len + 1, pending + start, len);
        path_len = parent_len + 1 + len;
        path[path_len] = 0;

        int lookup = lstat(path, &st) == 0 ? 0 : errno;
        if (lookup == ENOENT && match_ignoring_case(parent_len, len)) lookup = lstat(path, &st) == 0 ? 0 : errno;
        if (lookup != 0) {
            if (lookup != ENOENT || !last) return failure(dos_path_not_found);
            if (from_link) return ResolvedName{0, EntryKind::unreachable, false, 0, 0, path};
            for (size_t i = parent_len + 1; i < path_len; ++i) path[i] = ascii_upper(path[i]);
            return ResolvedName{0, EntryKind::missing, false, 0, 0, path};
        }

        if (S_ISLNK(st.st_mode)) {
            if (last && final_link == FinalLink::keep) return found(EntryKind::link, st);
            if (++expansions > link_expansion_max) return failure(dos_access_denied);
            if (uint16_t error = expand_link(parent_len, pending, pos, link_end)) return failure(error);
            pos = 0;
            if (stat(host_path_or_slash(), &st) != 0) return failure(dos_path_not_found);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (last) return found(EntryKind::directory, st);
            continue;
        }
        if (!last) return failure(dos_path_not_found);  // a file used as a directory
        return found(S_ISREG(st.st_mode) ? EntryKind::file : EntryKind::other, st);
    }
}

uint16_t dos_error_from_errno(int error_number) {
    switch (error_number) {
    case ENOENT: return dos_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_path_not_found;
    case EMFILE:
    case ENFILE: return dos_too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY: return dos_access_denied;
    case EBADF: return dos_invalid_handle;
    default: return dos_general_failure;
    }
}

}  // namespace kalvo::platform
