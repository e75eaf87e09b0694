// How a failed DOS file call is reported: DOS error 2, 3 and 4 become the
// file errors 59, 60 and 61; anything else is 62 "Access denied".
#pragma once
#include <cstdint>

#include "kernel/error_numbers.h"
#include "platform/dos/dos_files.h"

namespace kalvo {

inline int file_error_of(uint32_t dos_error) {
    switch (dos_error) {
        case platform::dos_file_not_found: return err_file_not_found;
        case platform::dos_path_not_found: return err_path_not_found;
        case platform::dos_too_many_open_files: return err_too_many_files;
        default: return err_access_denied;
    }
}

}  // namespace kalvo
