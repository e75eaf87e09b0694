/* The number of primes below 1000000 by trial division with odd divisors. */
#include <stdint.h>
#include <stdio.h>

static int prime(int32_t n) {
    for (int32_t d = 3; n >= d * d; d += 2)
        if (n % d == 0) return 0;
    return 1;
}

int main(void) {
    int32_t count = 1;
    for (int32_t i = 3; i < 1000000; i += 2)
        if (prime(i)) ++count;
    printf("%d\n", count);
    return 0;
}
