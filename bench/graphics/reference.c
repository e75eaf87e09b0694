/* The same pixels as drawing.fth, written by a plain C loop into four
 * 64 KB planes of a 640x480 16-colour screen (a read-modify-write of each
 * plane's byte per pixel): the floor any emulated adapter is measured
 * against. Prints the milliseconds of the lines and of the boxes, and a
 * checksum of the planes. */
#include <stdint.h>
#include <stdio.h>
#include <time.h>

static uint8_t planes[4][65536];
static uint32_t seed;

static int32_t rnd(void) {
    int32_t s = (int32_t)seed;
    s = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (s <= 0) s += 2147483647;
    seed = (uint32_t)s;
    return s;
}
static int below(int n) { return rnd() % n; }

static void pixel(int x, int y, int colour) {
    uint16_t offset = (uint16_t)(y * 80 + ((uint16_t)x >> 3));
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    for (int p = 0; p < 4; ++p)
        planes[p][offset] = (uint8_t)((colour >> p & 1) ? planes[p][offset] | bit : planes[p][offset] & ~bit);
}

static void line(int x1, int y1, int x2, int y2, int c) {
    if (x2 < x1) { int t = x1; x1 = x2; x2 = t; t = y1; y1 = y2; y2 = t; }
    int dx = x2 - x1, dy = y2 - y1, step = dy < 0 ? -1 : 1, my = dy < 0 ? -dy : dy;
    if (my < dx) {
        int d = 2 * my - dx, y = y1;
        for (int x = x1; x <= x2; ++x) {
            pixel(x, y, c);
            if (d >= 0) y += step, d += 2 * (my - dx); else d += 2 * my;
        }
    } else {
        int d = 2 * dx - my, x = x1, y = y1;
        for (int i = 0; i <= my; ++i, y += step) {
            pixel(x, y, c);
            if (d >= 0) ++x, d += 2 * (dx - my); else d += 2 * dx;
        }
    }
}

static double ms_since(const struct timespec* a) {
    struct timespec b;
    clock_gettime(CLOCK_MONOTONIC, &b);
    return (b.tv_sec - a->tv_sec) * 1e3 + (b.tv_nsec - a->tv_nsec) / 1e6;
}

int main(void) {
    struct timespec a;
    clock_gettime(CLOCK_MONOTONIC, &a);
    seed = 12345;
    for (int i = 0; i < 10000; ++i) {
        int x1 = below(640), y1 = below(480), x2 = below(640), y2 = below(480);
        line(x1, y1, x2, y2, below(16));
    }
    double lines_ms = ms_since(&a);
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (int i = 0; i < 1000; ++i) {
        int x1 = below(640), y1 = below(480), x2 = below(640), y2 = below(480), c = below(16);
        if (x2 < x1) { int t = x1; x1 = x2; x2 = t; }
        if (y2 < y1) { int t = y1; y1 = y2; y2 = t; }
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) pixel(x, y, c);
    }
    double boxes_ms = ms_since(&a);
    unsigned sum = 0;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 38400; ++i) sum = sum * 31 + planes[p][i];
    printf("%.3f %.3f %08x\n", lines_ms, boxes_ms, sum);
    return 0;
}
