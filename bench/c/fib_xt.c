/* Recursive Fibonacci whose recursive calls go through a function pointer
   that the function is handed, as the Forth programs hand fibx its own
   execution token. The pointer is read from a volatile variable, so that
   the compiler cannot turn the calls into direct ones. */
#include <stdint.h>
#include <stdio.h>

typedef int32_t (*fib_fn)(int32_t n, void* self);

static int32_t fibx(int32_t n, void* self) {
    if (n < 2) return n;
    fib_fn f = (fib_fn)self;
    return f(n - 1, self) + f(n - 2, self);
}

static fib_fn volatile fib_token = fibx;

static int32_t fib(int32_t n) {
    fib_fn f = fib_token;
    return f(n, (void*)f);
}

int main(void) {
    int32_t sum = 0;
    for (int32_t i = 0; i < 300000; ++i) sum += fib(9);
    printf("%d\n", sum);
    return 0;
}
