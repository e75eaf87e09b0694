// The serial vocabulary: the interface of a serial-port library whose words
// are declared but not built. Each checks that its parameters are there
// (error 97) and then raises error 124, leaving them on the stack.
#pragma once
#include <cstdint>

#include "kernel/errors.h"
#include "kernel/error_numbers.h"
#include "kernel/forth_stack.h"

namespace kalvo {

template <uint32_t parameters>
void word_serial_declared() {
    check_params(parameters);
    raise_error(err_not_implemented);
}

// The parity constants, which work.
constexpr int32_t serial_none_parity = 0, serial_odd_parity = 1, serial_even_parity = 2;

// The library's declared limits, for the report of limits.
constexpr int serial_max_interrupts = 8;
constexpr int serial_max_packets = 10;
constexpr int serial_max_packet_chars = 4;

}  // namespace kalvo
