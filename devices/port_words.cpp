/*
 * The I/O port words are thin wrappers over one read body and one write body, which differ per
 * word only in the width in bytes.
 */
#include "devices/port_words.h"

#include "kernel/forth_stack.h"
#include "platform/devices/io_ports.h"

namespace kalvo {
namespace {

uint16_t port_of(int32_t cell) { return uint16_t(uint32_t(cell) & 0xFFFF); }

void read_port(int width) {
    check_params(1);
    // The value replaces the port in the same cell, so the depth is unchanged.
    param(0) = int32_t(platform::port_in(port_of(param(0)), width));
}

void write_port(int width) {
    check_params(2);
    uint16_t port = port_of(param(0));
    uint32_t value = uint32_t(param(1));
    sys.ForthParamSp += 8;
    platform::port_out(port, value, width);
}

}  // namespace

void word_in() { read_port(4); }
void word_win() { read_port(2); }
void word_cin() { read_port(1); }
void word_out() { write_port(4); }
void word_wout() { write_port(2); }
void word_cout() { write_port(1); }

}  // namespace kalvo
