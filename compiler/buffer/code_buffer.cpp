#include "compiler/buffer/code_buffer.h"

#include <cstring>

#include "dictionary/dictionary.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// The bytes [address, address + n) may be written at CodeHere: they stay
// below the Data Dict Area and within the open definition's Size. The error
// leaves everything emitted so far in place, so the error routine's removal
// of the open definition gives back exactly that.
void check_room(uint32_t address, uint32_t n) {
    bool fits = uint64_t(address) + n <= sys.DataLow;
    const WordRecord* def = open_definition();
    if (fits && def) fits = uint64_t(address) + n - def->Code <= definition_size_max;
    if (fits) return;
    if (def) raise_error_text(err_allot_failed, def->Name);
    raise_error(err_allot_failed);
}

uint8_t* reserve(uint32_t n) {
    if (sys.EmitRedirect) {
        uint32_t at = sys.EmitRedirect;
        sys.EmitRedirect += n;
        return reinterpret_cast<uint8_t*>(uintptr_t(at));
    }
    uint32_t at = sys.CodeBase + sys.CodeHere;
    check_room(at, n);
    sys.CodeHere += n;
    return reinterpret_cast<uint8_t*>(uintptr_t(at));
}

uint8_t* bytes_at(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

}  // namespace

uint32_t code_here_address() { return sys.EmitRedirect ? sys.EmitRedirect : sys.CodeBase + sys.CodeHere; }

void emit_byte(uint8_t b) { *reserve(1) = b; }

void emit_word(uint16_t w) {
    uint8_t* p = reserve(2);
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

void emit_dword(uint32_t d) {
    uint8_t* p = reserve(4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(d >> (8 * i));
}

void retract_code_to(uint32_t address) { sys.CodeHere = address - sys.CodeBase; }

uint8_t code_byte(uint32_t address) { return *bytes_at(address); }

uint32_t code_dword(uint32_t address) {
    uint32_t d;
    std::memcpy(&d, bytes_at(address), 4);
    return d;
}

void rewrite_code_byte(uint32_t address, uint8_t b) { *bytes_at(address) = b; }

void rewrite_code_dword(uint32_t address, uint32_t d) { std::memcpy(bytes_at(address), &d, 4); }

}  // namespace kalvo
