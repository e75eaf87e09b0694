// The current drive: a host directory that stands for its root, and the
// resolution of DOS names to host paths inside it.
//
// A DOS name uses "\" or "/" as separators and may start with the drive
// letter ("C:"). The current directory is always the root, so relative and
// absolute names resolve alike. Each component is matched against the host's
// names without regard to letter case (an exact match wins); a missing last
// component is given in upper case, the form a created file takes.
//
// No name reaches outside the root: ".." at the root stays at the root, a host
// absolute path is just a name under the root, and every symbolic link met on
// the way is resolved here, component by component. A link whose target lies
// outside the root (or that loops) makes the whole name "access denied"; a
// link to a missing entry inside the root is a missing file that cannot be
// created through the link.
//
// The walk goes from directory descriptor to directory descriptor, from the
// root's, never following a link on the host's side, and it ends in the
// directory holding the entry. The services act on that directory and the
// entry's name in it, so that the host tree changing meanwhile (a directory
// swapped for a link out) cannot lead them outside.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// DOS's error codes, with DOS's numbers.
enum DosError : uint16_t {
    dos_invalid_function = 1,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_invalid_access_code = 12,
    dos_seek_error = 25,
    dos_general_failure = 31,
    dos_file_exists = 80,
};

// The hosted machine has one drive, and it is the current one.
constexpr char drive_letter = 'C';

// Sets the drive's root: host_root, or when it is nullptr the environment
// variable KALVO_DRIVE, or when that is unset or empty the drive built with
// the program. The root is kept in its canonical form (no links, no ".."),
// and open, for the walks to start from.
// Also reads the host's time zone once, so that the date and time services
// take no memory later.
void drive_init(const char* host_root);
// The same with default_root in place of the drive built with the program:
// KALVO_DRIVE when it is set and not empty, else default_root.
void drive_init_with_default(const char* default_root);
const char* drive_root();

enum class EntryKind : uint8_t {
    missing,      // the last component does not exist; host_path names it in upper case
    unreachable,  // the last component is a link to a missing entry: absent, not creatable
    file,         // a regular file
    directory,
    link,         // a symbolic link left unresolved (FinalLink::keep)
    other,        // a device, a pipe or a socket
};

enum class FinalLink : uint8_t { follow, keep };

struct ResolvedName {
    uint16_t error;         // 0, or the DOS error code; the rest is then meaningless
    EntryKind kind;
    bool read_only;         // DOS's read-only attribute: the owner may not write
    uint64_t device, inode; // the host file's identity, for the sharing checks
    const char* host_path;  // for messages; valid until the next resolution
    // The entry as the services reach it: a descriptor of the host directory
    // holding it and its host name there ("." for the directory itself).
    // Valid until the next resolution or release_resolved_name().
    int directory;
    const char* name;
};

// Resolves a NUL-terminated DOS name. Errors: 3 for a malformed name, a name
// of another drive, a name without a last component ("KALVO\", "C:"), or a
// missing or non-directory component before the last; 5 for a link leading
// outside the root or round in a loop. With FinalLink::keep a link as the last
// component is reported as such (delete removes the link, never its target).
ResolvedName resolve_dos_name(const char* dos_name, FinalLink final_link);
// Closes the directory the last resolution holds; a service calls it when
// done with the name, and the next resolution does it anyway.
void release_resolved_name();

// DOS's code for a failed host call's errno.
uint16_t dos_error_from_errno(int error_number);

}  // namespace kalvo::platform
