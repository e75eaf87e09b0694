/* Three nested counted loops (1500 x 300 x 300) reading all three indices; the sum is kept
   within 24 bits after each inner loop. */
#include <stdint.h>
#include <stdio.h>

int main(void) {
    int32_t n = 0;
    for (int32_t k = 0; k < 1500; ++k)
        for (int32_t j = 0; j < 300; ++j) {
            for (int32_t i = 0; i < 300; ++i) n += (i + j) ^ k;
            n &= 16777215;
        }
    printf("%d\n", n);
    return 0;
}
