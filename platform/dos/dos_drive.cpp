// DOS name resolution over the drive's host directory. The walk goes down
// from the root's descriptor one directory descriptor at a time and opens each
// name in it with O_NOFOLLOW, so what it checked is what the services get. It
// looks up every component itself (not the host's openat2 beneath the root):
// names match up to case and links follow the drive's rules. Every buffer is
// in static storage: file calls run one at a time (threads never switch inside
// one, and no signal handler resolves names), and nothing here may take heap
// memory once the system runs.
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
// Descriptors that name a place without opening what is there: no device is
// opened and no pipe blocks.
constexpr int place_flags = O_PATH | O_CLOEXEC;

char root[host_path_max];
size_t root_len;
bool root_set;
int root_fd = -1;

// The directory the walk is in, and after it the one holding the entry.
int held_fd = -1;

// The host path under construction, for messages: the root, then "/" and one
// host name per component resolved so far. The walk's names are taken from
// it, so that a name matched up to case is looked up in the host's spelling.
char path[host_path_max];
size_t path_len;

// The identity of each directory from the root (level 0) down to the held
// one: ".." must come back to the directory the walk came through, not to
// wherever that one has been moved since. Each level takes at least "/x" of
// the path.
struct Identity {
    uint64_t device, inode;
};
Identity levels[host_path_max / 2 + 1];
size_t depth;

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

const char* root_or_slash() { return root_len == 0 ? "/" : root; }

// A root missing at drive_init is looked for again by each resolution.
void open_root() {
    if (root_fd >= 0) close(root_fd);
    root_fd = open(root_or_slash(), place_flags | O_DIRECTORY);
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

Identity identity_of(const struct stat& st) { return Identity{uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

bool same_identity(Identity a, Identity b) { return a.device == b.device && a.inode == b.inode; }

// A host call that failed during the walk: out of descriptors is said so,
// anything else means the path is not there.
uint16_t walk_error(int error_number) {
    return error_number == EMFILE || error_number == ENFILE ? dos_too_many_open_files : dos_path_not_found;
}

// Makes fd the held directory, closing the one held before.
void hold(int fd) {
    if (held_fd >= 0) close(held_fd);
    held_fd = fd;
}

// Starts over at the root. Returns 0 or a DOS error.
uint16_t enter_root() {
    if (root_fd < 0) open_root();
    if (root_fd < 0) return dos_path_not_found;
    int fd = fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return walk_error(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return dos_path_not_found;
    }
    hold(fd);
    levels[0] = identity_of(st);
    depth = 0;
    memcpy(path, root, root_len);
    path_len = root_len;
    path[path_len] = 0;
    return 0;
}

// Goes down into the directory entry (an open descriptor), whose name ends
// the path.
void descend(int entry, const struct stat& st) {
    hold(entry);
    levels[++depth] = identity_of(st);
}

// Goes up one level, below the root. Returns 0 or a DOS error.
uint16_t ascend() {
    int parent = openat(held_fd, "..", place_flags | O_DIRECTORY);
    if (parent < 0) return walk_error(errno);
    struct stat st;
    if (fstat(parent, &st) != 0 || !same_identity(identity_of(st), levels[depth - 1])) {
        close(parent);
        return dos_path_not_found;  // the tree changed under the walk
    }
    hold(parent);
    --depth;
    while (path[path_len - 1] != '/') --path_len;
    path[--path_len] = 0;
    return 0;
}

// Searches the held directory for a name equal to the len-byte one at name up
// to letter case; on a match the name takes the host's spelling. ASCII letters
// only: DOS's own case mapping of the upper half depends on its country code
// page.
bool match_ignoring_case(char* name, size_t len) {
    int dir = openat(held_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool found = false;
    for (;;) {
        ssize_t got = getdents64(dir, dirent_buffer, sizeof dirent_buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && !found;) {
            auto* entry = reinterpret_cast<dirent64*>(dirent_buffer + at);
            at += entry->d_reclen;
            if (strlen(entry->d_name) == len && same_name_ignoring_case(entry->d_name, name, len)) {
                memcpy(name, entry->d_name, len);
                found = true;
            }
        }
        if (found) break;
    }
    close(dir);
    return found;
}

// Opens the entry named at the end of the path in the held directory, without
// following it, in another letter case when the exact spelling is missing.
// Returns the descriptor, or -1 with errno set.
int open_entry(char* name, size_t len) {
    int fd = openat(held_fd, name, place_flags | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (!match_ignoring_case(name, len)) {
        errno = ENOENT;
        return -1;
    }
    return openat(held_fd, name, place_flags | O_NOFOLLOW);
}

// Puts the target of the link (an open descriptor of the link itself, in the
// held directory) in front of the pending rest (which starts at pos), and
// moves to where the target starts. Returns 0 or a DOS error.
uint16_t expand_link(int link, size_t link_parent_len, const char* pending, size_t pos, size_t& link_end) {
    ssize_t target_len = readlinkat(link, "", link_target, sizeof link_target - 1);
    if (target_len < 0) return dos_error_from_errno(errno);
    link_target[target_len] = 0;
    const char* target = link_target;
    if (target[0] == '/') {
        // An absolute target must name the root or a place below it, spelled
        // as the canonical root is.
        if (strncmp(target, root, root_len) != 0 || (target[root_len] != '/' && target[root_len] != 0))
            return dos_access_denied;
        target += root_len;
        if (uint16_t error = enter_root()) return error;
    } else {
        path_len = link_parent_len;  // relative to the link's own directory, the held one
        path[path_len] = 0;
    }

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

ResolvedName failure(uint16_t error) {
    return ResolvedName{error, EntryKind::missing, false, 0, 0, "", -1, ""};
}

// An entry named at path + name_at in the held directory, or the held
// directory itself when name_at is 0.
ResolvedName found(EntryKind kind, const struct stat& st, size_t name_at) {
    path[path_len] = 0;
    return ResolvedName{0, kind, (st.st_mode & S_IWUSR) == 0, uint64_t(st.st_dev), uint64_t(st.st_ino),
                        host_path_or_slash(), held_fd, name_at == 0 ? "." : path + name_at};
}

ResolvedName absent(EntryKind kind, size_t name_at) {
    return ResolvedName{0, kind, false, 0, 0, path, held_fd, path + name_at};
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

// The walk proper; it leaves the directory it ends in held, also on failure.
ResolvedName walk(const char* dos_name, FinalLink final_link) {
    pending_index = 0;
    if (uint16_t error = take_dos_name(dos_name)) return failure(error);
    if (uint16_t error = enter_root()) return failure(error);
    size_t pos = 0, link_end = 0;
    int expansions = 0;
    struct stat st;

    for (;;) {
        const char* pending = pending_buffers[pending_index];
        while (pending[pos] == '/') ++pos;
        if (pending[pos] == 0) {  // ended on "." or ".."
            if (fstat(held_fd, &st) != 0) return failure(dos_path_not_found);
            return found(EntryKind::directory, st, 0);
        }

        size_t start = pos;
        while (pending[pos] != 0 && pending[pos] != '/') ++pos;
        size_t len = pos - start;
        bool from_link = start < link_end;
        bool last = only_separators_from(pending + pos);

        if (len == 1 && pending[start] == '.') continue;
        if (len == 2 && pending[start] == '.' && pending[start + 1] == '.') {
            if (depth > 0) {
                if (uint16_t error = ascend()) return failure(error);
            } else if (from_link) {
                return failure(dos_access_denied);  // a link climbing out of the root
            }
            continue;
        }

        size_t parent_len = path_len, name_at = parent_len + 1;
        if (name_at + len >= host_path_max) return failure(dos_path_not_found);
        path[parent_len] = '/';
        memcpy(path + name_at, pending + start, len);
        path_len = name_at + len;
        path[path_len] = 0;

        int entry = open_entry(path + name_at, len);
        if (entry < 0) {
            if (errno != ENOENT || !last) return failure(walk_error(errno));
            if (from_link) return absent(EntryKind::unreachable, name_at);
            for (size_t i = name_at; i < path_len; ++i) path[i] = ascii_upper(path[i]);
            return absent(EntryKind::missing, name_at);
        }
        if (fstat(entry, &st) != 0) {
            close(entry);
            return failure(dos_path_not_found);
        }
        if (S_ISDIR(st.st_mode) && !last) {
            descend(entry, st);
            continue;
        }
        if (S_ISLNK(st.st_mode) && !(last && final_link == FinalLink::keep)) {
            uint16_t error = ++expansions > link_expansion_max
                                 ? uint16_t(dos_access_denied)
                                 : expand_link(entry, parent_len, pending, pos, link_end);
            close(entry);
            if (error) return failure(error);
            pos = 0;
            continue;
        }
        close(entry);
        if (S_ISLNK(st.st_mode)) return found(EntryKind::link, st, name_at);
        if (S_ISDIR(st.st_mode)) return found(EntryKind::directory, st, name_at);
        if (!last) return failure(dos_path_not_found);  // a file used as a directory
        return found(S_ISREG(st.st_mode) ? EntryKind::file : EntryKind::other, st, name_at);
    }
}

}  // namespace

void drive_init(const char* host_root) {
    if (!host_root) {
        host_root = getenv("KALVO_DRIVE");
        if (!host_root || !*host_root) host_root = KALVO_DEFAULT_DRIVE;
    }
    release_resolved_name();
    set_root(host_root);
    open_root();
    tzset();
}

void drive_init_with_default(const char* default_root) {
    const char* chosen = getenv("KALVO_DRIVE");
    drive_init(chosen && *chosen ? chosen : default_root);
}

const char* drive_root() {
    if (!root_set) drive_init(nullptr);
    return root_or_slash();
}

ResolvedName resolve_dos_name(const char* dos_name, FinalLink final_link) {
    if (!root_set) drive_init(nullptr);
    release_resolved_name();
    ResolvedName resolved = walk(dos_name, final_link);
    if (resolved.error) release_resolved_name();
    return resolved;
}

void release_resolved_name() { hold(-1); }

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
