// The system's error numbers, as the development edition numbers them. Every
// raiser names its error here; the runtime edition's table, which lacks four
// messages, renumbers at the one place where errors are raised.
#pragma once

#include "kernel/error_list.h"

namespace kalvo {

enum ErrorNumber : int {
#define KALVO_ERROR_NUMBER(number, name, editions, text) err_##name = number,
    KALVO_ERROR_LIST(KALVO_ERROR_NUMBER)
#undef KALVO_ERROR_NUMBER
    err_exception_last = err_int_f,  // processor exceptions 0..15 are errors 2..17
};

}  // namespace kalvo
