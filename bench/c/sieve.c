/* The byte sieve of Eratosthenes over 8190 flags (odd numbers 3 .. 16383),
   run 5000 times; the count of primes it finds. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

uint8_t flags[8190];

static int32_t sieve(void) {
    int32_t count = 0;
    memset(flags, 1, sizeof flags);
    for (int32_t i = 0; i < 8190; ++i) {
        if (!flags[i]) continue;
        int32_t prime = i + i + 3;
        for (int32_t k = prime + i; k < 8190; k += prime) flags[k] = 0;
        ++count;
    }
    return count;
}

int main(void) {
    int32_t count = 0;
    for (int32_t r = 0; r < 5000; ++r) count = sieve();
    printf("%d\n", count);
    return 0;
}
