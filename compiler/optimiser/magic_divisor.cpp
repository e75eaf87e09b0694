/*
 * Finds, in 32-bit unsigned steps, the multiplier and shift that stand in for a signed division by
 * a constant, and replays the multiply, correct and shift sequence on a given number. Powers of
 * two are told apart by their single set bit.
 */
#include "compiler/optimiser/magic_divisor.h"

namespace kalvo::optimiser {

// The least multiplier that is exact for all 32-bit dividends, found by
// raising the power of two until the error bound holds.
MagicDivisor magic_divisor(int32_t divisor) {
    const uint32_t two31 = 0x80000000u;
    uint32_t ad = divisor < 0 ? 0u - uint32_t(divisor) : uint32_t(divisor);
    uint32_t t = two31 + (uint32_t(divisor) >> 31);
    uint32_t anc = t - 1 - t % ad;  // the absolute value of nc
    uint32_t p = 31;
    uint32_t q1 = two31 / anc, r1 = two31 - q1 * anc;
    uint32_t q2 = two31 / ad, r2 = two31 - q2 * ad;
    uint32_t delta;
    // Each pass keeps q1, r1 and q2, r2 the quotient and remainder of 2^p by anc and by ad. For
    // divisor 3 one pass is enough: m = 0x55555556, shift 0.
    do {
        ++p;
        q1 *= 2;
        r1 *= 2;
        if (r1 >= anc) {
            ++q1;
            r1 -= anc;
        }
        q2 *= 2;
        r2 *= 2;
        if (r2 >= ad) {
            ++q2;
            r2 -= ad;
        }
        delta = ad - r2;
    } while (q1 < delta || (q1 == delta && r1 == 0));
    uint32_t m = q2 + 1;
    return {divisor < 0 ? int32_t(0u - m) : int32_t(m), p - 32};
}

int32_t magic_quotient(int32_t n, int32_t divisor) {
    MagicDivisor m = magic_divisor(divisor);
    int32_t high = int32_t((int64_t(m.multiplier) * int64_t(n)) >> 32);
    if (divisor > 0 && m.multiplier < 0) high = int32_t(uint32_t(high) + uint32_t(n));
    if (divisor < 0 && m.multiplier > 0) high = int32_t(uint32_t(high) - uint32_t(n));
    high >>= m.shift;
    // The arithmetic shift rounds down, so a negative result gains one: -7 by 3 has high = -3 and
    // gives -2.
    return int32_t(uint32_t(high) + (uint32_t(high) >> 31));
}

uint32_t power_of_two_shift(int32_t divisor) {
    uint32_t magnitude = divisor < 0 ? 0u - uint32_t(divisor) : uint32_t(divisor);
    if (magnitude & (magnitude - 1)) return 0;
    uint32_t shift = 0;
    while ((1u << shift) != magnitude) ++shift;
    return shift;
}

}  // namespace kalvo::optimiser
