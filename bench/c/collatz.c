/* Five times the total number of Collatz steps of 1 .. 99999. */
#include <stdint.h>
#include <stdio.h>

static int32_t clen(int32_t n) {
    int32_t steps = 0;
    while (n != 1) {
        if (n & 1) n = 3 * n + 1;
        else n = n / 2;
        ++steps;
    }
    return steps;
}

int main(void) {
    int32_t total = 0;
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t i = 1; i < 100000; ++i) total += clen(i);
    printf("%d\n", total);
    return 0;
}
