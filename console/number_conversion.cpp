/*
 * Turns digit text into 32-bit numbers and back, in bases 2 to 36. A table of powers for each base
 * is built at compile time, and the parser walks the digits from last to first while it steps
 * through that table. convert_number checks the base and takes off the sign, then leaves the
 * digits to sum_digits, which relies on a valid base. format_number goes the other way by repeated
 * division and needs no table.
 */
#include "console/number_conversion.h"

#include "kernel/errors.h"

namespace kalvo {
namespace {

constexpr uint32_t base_count = base_max - base_min + 1;
// Base 2 has the most powers: 2^0 .. 2^30, then the zero dword.
constexpr uint32_t table_room = 32;
constexpr uint64_t signed_limit = uint64_t(1) << 31;

// Two tables go one power past 2^31, which their values still fit in a
// dword: 9^10 = 3486784401 and 11^9 = 2357947691.
constexpr bool has_power(uint32_t base, uint64_t power) {
    return power < signed_limit || (base == 9 && power == 3486784401u) || (base == 11 && power == 2357947691u);
}

struct PowerTables {
    uint32_t powers[base_count][table_room];
};

constexpr PowerTables make_power_tables() {
    PowerTables t{};
    for (uint32_t b = base_min; b <= base_max; ++b) {
        uint32_t k = 0;
        // The product is 64 bits wide, so a power that is too large fails the test instead of
        // wrapping: base 10 stores 10^9 and stops at 10^10. Entries not written stay 0 and end the
        // table for sum_digits.
        for (uint64_t p = 1; has_power(b, p); p *= b) t.powers[b - base_min][k++] = uint32_t(p);
    }
    return t;
}

constexpr PowerTables power_tables = make_power_tables();

// The 35 pointers indexed by base - 2.
struct PowerPointers {
    const uint32_t* table[base_count];
};

constexpr PowerPointers make_power_pointers() {
    PowerPointers p{};
    for (uint32_t i = 0; i < base_count; ++i) p.table[i] = power_tables.powers[i];
    return p;
}

constexpr PowerPointers power_pointers = make_power_pointers();

static_assert(power_tables.powers[2 - base_min][30] == 1u << 30 && power_tables.powers[2 - base_min][31] == 0);
static_assert(power_tables.powers[10 - base_min][9] == 1000000000u && power_tables.powers[10 - base_min][10] == 0);
static_assert(power_tables.powers[16 - base_min][7] == 0x10000000u && power_tables.powers[16 - base_min][8] == 0);
static_assert(power_tables.powers[36 - base_min][5] == 60466176u && power_tables.powers[36 - base_min][6] == 0);
static_assert(power_tables.powers[9 - base_min][10] == 3486784401u && power_tables.powers[9 - base_min][11] == 0);
static_assert(power_tables.powers[11 - base_min][9] == 2357947691u && power_tables.powers[11 - base_min][10] == 0);

[[noreturn]] void out_of_range(const char* shown) {
    if (shown) raise_error_text(err_constant_range, shown);
    raise_error(err_constant_range);
}

}  // namespace

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

const uint32_t* power_table(uint32_t base) { return power_pointers.table[base - base_min]; }

bool sum_digits(const char* first, const char* end, uint32_t base, int32_t& value, const char* shown) {
    const uint32_t* power = power_table(base);
    int32_t sum = 0;
    // Going from right to left, an overflow raises its error before a bad character further left
    // is seen.
    for (const char* p = end; p != first;) {
        int d = digit_value(*--p);
        if (d < 0 || uint32_t(d) >= base) return false;
        if (*power == 0) {
            // Past the last power only zeros are allowed; the pointer stays
            // on the table's end.
            if (d != 0) out_of_range(shown);
            continue;
        }
        // Wrapping lets a full 32-bit pattern through: for FFFFFFFF in base 16 the lower seven
        // digits sum to 268435455, the top term wraps to -268435456, and the total is -1 without
        // overflow.
        int32_t term = int32_t(uint32_t(d) * *power++);  // the low 32 bits of the product
        if (__builtin_add_overflow(sum, term, &sum)) out_of_range(shown);
    }
    value = sum;
    return true;
}

bool convert_number(const char* text, uint32_t base, int32_t& value, const char* shown) {
    if (base < base_min || base > base_max) return false;
    const char* digits = text + (text[0] == '-' ? 1 : 0);
    const char* end = digits;
    while (*end) ++end;
    // Refuses both an empty text and a lone "-".
    if (end == digits) return false;
    int32_t sum;
    if (!sum_digits(digits, end, base, sum, shown ? shown : text)) return false;
    // Two's complement: -2147483648 stays itself.
    value = digits == text ? sum : int32_t(0u - uint32_t(sum));
    return true;
}

int format_number(int32_t value, uint32_t base, char* out) {
    if (base < base_min || base > base_max) base = 10;  // as <# repairs it
    char reversed[32];
    int n = 0;
    // Negating as unsigned gives -2147483648 the magnitude 2147483648, which int32_t cannot hold.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    // The body runs once even for 0, which gives "0".
    do {
        reversed[n++] = digit_char(magnitude % base);
        magnitude /= base;
    } while (magnitude);
    int length = 0;
    if (value < 0) out[length++] = '-';
    while (n) out[length++] = reversed[--n];
    // No NUL is written after the text, so the caller must use the length.
    return length;
}

}  // namespace kalvo
