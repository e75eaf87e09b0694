#include "console/number_conversion.h"

namespace kalvo {

bool convert_number(const char* token, uint32_t base, int32_t& value) {
    if (base < 2 || base > 36) return false;
    bool negative = token[0] == '-';
    const char* p = token + (negative ? 1 : 0);
    if (!*p) return false;
    uint32_t result = 0;
    for (; *p; ++p) {
        char c = *p;
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'z') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z') digit = uint32_t(c - 'A' + 10);
        else return false;
        if (digit >= base) return false;
        result = result * base + digit;  // wraps modulo 2^32, as 32-bit cells do
    }
    value = int32_t(negative ? 0u - result : result);
    return true;
}

int format_number(int32_t value, uint32_t base, char* out) {
    char reversed[34];
    int n = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        uint32_t d = magnitude % base;
        reversed[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
        magnitude /= base;
    } while (magnitude);
    int length = 0;
    if (value < 0) out[length++] = '-';
    while (n) out[length++] = reversed[--n];
    return length;
}

}  // namespace kalvo
