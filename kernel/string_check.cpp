/*
 * Tests a string's body address first and its header second, since the header is read from memory
 * just below the body.
 */
#include "kernel/string_check.h"

#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

extern "C" char __executable_start;
extern "C" char _end;

namespace kalvo {
namespace {

constexpr uint32_t string_length_max = 4194304;  // 4 MB

bool inside(uint32_t address, uint32_t low, uint32_t high) { return address >= low && address < high; }

bool valid_body_address(uint32_t body) {
    if (inside(body, sys.StringLow + 16, sys.StringHigh)) return true;
    // A body starts past its 16-byte header; 255 characters and the terminating zero end at 16 +
    // 256 = 272.
    if (inside(body, sys.ScratchString + 16, sys.ScratchString + 272)) return true;
    // The system's own strings, in the executable's data.
    return inside(body, own_strings_low(), own_strings_high());
}

}  // namespace

uint32_t own_strings_low() { return uint32_t(uintptr_t(&__executable_start)) + 16; }
uint32_t own_strings_high() { return uint32_t(uintptr_t(&_end)); }

void check_string_address(uint32_t body) {
    if (!valid_body_address(body)) raise_error(err_memory);
}

void check_string(uint32_t body) {
    check_string_address(body);
    const auto* h = reinterpret_cast<const StringHeader*>(uintptr_t(body) - sizeof(StringHeader));
    bool sound = h->length <= string_length_max && h->max_length <= string_length_max &&
                 h->length <= h->max_length;
    // Owner -1, as the scratch string has, skips this test; any other must be a non-zero multiple
    // of 16 below DdirUsed: 32 can pass, 40 fails.
    if (sound && h->owner != -1) {
        uint32_t owner = uint32_t(h->owner);
        sound = owner != 0 && owner % 16 == 0 && (owner >> 24) == 0 && owner < sys.DdirUsed;
    }
    if (!sound) raise_error(err_not_a_string);
}

}  // namespace kalvo
