/* Memory fill and move over a 64 KB byte array, 60000 rounds: fill it, mark
   its first byte, copy the first half onto the second, shift it all up by
   one byte (an overlapping copy), and add two bytes to a checksum. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

uint8_t buf[65536];

int main(void) {
    int32_t sum = 0;
    for (int32_t i = 0; i < 60000; ++i) {
        memset(buf, i % 251, 65536);
        buf[0] = (uint8_t)((i * 7) & 255);
        memmove(buf + 32768, buf, 32768);
        memmove(buf + 1, buf, 65535);
        sum += buf[32769] + buf[100];
    }
    printf("%d\n", sum);
    return 0;
}
