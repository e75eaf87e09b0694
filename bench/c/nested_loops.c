/* Three nested counted loops reading all three indices; the sum is kept
   within 24 bits after each inner loop. */
#include <stdint.h>
#include <stdio.h>

int main(void) {
    int32_t n = 0;
    for (int32_t k = 0; k < 300; ++k)
        for (int32_t j = 0; j < 300; ++j) {
            for (int32_t i = 0; i < 300; ++i) n += (i + j) ^ k;
            n &= 16777215;
        }
    printf("%d\n", n);
    return 0;
}
