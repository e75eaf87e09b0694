// The multiplier and shift that divide a signed cell by a constant: the
// high half of multiplier * n, corrected by n when the multiplier's sign
// differs from the divisor's, shifted right arithmetically by `shift`, plus
// one when negative, is n / divisor truncated toward zero, for every n.
#pragma once
#include <cstdint>

namespace kalvo::optimiser {

struct MagicDivisor {
    int32_t multiplier;
    uint32_t shift;
};

// divisor: any value but -1, 0 and 1.
MagicDivisor magic_divisor(int32_t divisor);

// n for a divisor of 2^n or -2^n (n >= 1), else 0.
uint32_t power_of_two_shift(int32_t divisor);

// What the emitted sequence computes, for the tests.
int32_t magic_quotient(int32_t n, int32_t divisor);

}  // namespace kalvo::optimiser
