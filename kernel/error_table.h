// The error table: records of a one-byte error number followed by its
// NUL-terminated message, in increasing order of number, ending with the
// record of the last error (124; 120 in the runtime edition, whose table
// lacks the four messages of the features it leaves out and numbers the
// rest consecutively). Raisers name errors as the development edition
// numbers them (kernel/error_numbers.h); the number is converted once, when
// the error is raised.
#pragma once
#include <cstdint>

#include "kernel/error_numbers.h"

namespace kalvo {

constexpr int development_last_error = 124;
constexpr int runtime_last_error = 120;

struct ErrorTable {
    const uint8_t* records;
    uint32_t size;  // bytes
    int last;       // the number of the last record
};

// This edition's table.
ErrorTable error_table();
// Either edition's table (both are built in: the tests read them).
ErrorTable error_table_of(bool runtime_edition);

// The message of an error number of the table's own numbering, found by
// scanning from the first record; "" when the table has no such record.
const char* table_message(const ErrorTable& table, int number);

// The runtime edition's number of an error: n up to 86, n - 1 for 88..94,
// n - 3 for 97..101, n - 4 for 103..124; 0 for the four it lacks (87, 95,
// 96, 102) and for numbers outside 1..124.
int runtime_error_number(int number);

// This edition's number of an error: the number itself in the development
// edition, runtime_error_number in the runtime edition.
int edition_error_number(int number);

// The message of an error in this edition's table, "" when none.
const char* error_message(int number);

}  // namespace kalvo
