/* Bubble sort of 4000 cells filled from a small congruential generator,
   five times over (filled afresh each time); a weighted checksum of the
   sorted cells. */
#include <stdint.h>
#include <stdio.h>

int32_t data[4000];
static int32_t seed;

static int32_t random_cell(void) {
    seed = (seed * 75 + 74) % 65537;
    return seed;
}

int main(void) {
    for (int32_t r = 0; r < 5; ++r) {
        seed = 12345;
        for (int32_t i = 0; i < 4000; ++i) data[i] = random_cell();
        for (int32_t i = 1; i < 4000; ++i)
            for (int32_t j = 0; j < 4000 - i; ++j) {
                int32_t a = data[j], b = data[j + 1];
                if (a > b) {
                    data[j] = b;
                    data[j + 1] = a;
                }
            }
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < 4000; ++i) sum = (sum + data[i] * (i + 1)) & 16777215;
    printf("%d\n", sum);
    return 0;
}
