/* Integer matrix multiply: two 100 x 100 matrices of small values, their
   product computed 50 times, then the sum of the product's cells. */
#include <stdint.h>
#include <stdio.h>

int32_t ma[10000], mb[10000], mc[10000];

static void multiply(void) {
    for (int32_t r = 0; r < 100; ++r)
        for (int32_t c = 0; c < 100; ++c) {
            int32_t sum = 0;
            for (int32_t x = 0; x < 100; ++x) sum += ma[r * 100 + x] * mb[x * 100 + c];
            mc[r * 100 + c] = sum;
        }
}

int main(void) {
    for (int32_t j = 0; j < 100; ++j)
        for (int32_t i = 0; i < 100; ++i) {
            ma[j * 100 + i] = (j + i) % 10;
            mb[j * 100 + i] = (j * i) % 7;
        }
    for (int32_t n = 0; n < 50; ++n) multiply();
    int32_t total = 0;
    for (int32_t i = 0; i < 10000; ++i) total += mc[i];
    printf("%d\n", total);
    return 0;
}
