/*
 * Rebuilds the shared string in place, body first and header last, after refusing a text that
 * would not fit.
 */
#include "kernel/scratch_string.h"

#include <cstring>

#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {

uint32_t set_scratch_string(const char* text, uint32_t length) {
    if (length > scratch_string_max) raise_error(err_string_overflow);
    auto* h = reinterpret_cast<StringHeader*>(uintptr_t(sys.ScratchString));
    char* body = reinterpret_cast<char*>(h + 1);
    // Moved before the terminator is written, which could otherwise overwrite text lying in this
    // body.
    std::memmove(body, text, length);
    body[length] = 0;
    *h = {length, scratch_string_max, -1, 0, 0};
    return uint32_t(uintptr_t(body));
}

}  // namespace kalvo
