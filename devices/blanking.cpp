#include "devices/blanking.h"

#include "platform/bios/bios_data.h"
#include "platform/devices/io_ports.h"

namespace kalvo {
namespace {

constexpr uint32_t bda_crtc_port = 0x463;
constexpr uint8_t display_disabled = 0x01, vertical_retrace = 0x08;
// A frame lasts 14 ms; no wait polls longer than a few frames' worth, so
// that an adapter whose status never changes cannot hang the system.
constexpr uint32_t poll_limit = 4'000'000;

uint16_t status_port() { return uint16_t(platform::linear_read(bda_crtc_port, 2) + 6); }

uint8_t status(uint16_t port) { return uint8_t(platform::port_in(port, 1)); }

// Polls until (status & bits) == want, at most poll_limit times.
void wait_for(uint16_t port, uint8_t bits, uint8_t want) {
    for (uint32_t i = 0; i < poll_limit && (status(port) & bits) != want; ++i) {
    }
}

}  // namespace

uint32_t calibrate_blanking() {
    uint16_t port = status_port();
    wait_for(port, vertical_retrace, vertical_retrace);
    wait_for(port, display_disabled, 0);
    wait_for(port, display_disabled, display_disabled);
    uint32_t polls = 0;
    while (polls < poll_limit && (status(port) & display_disabled)) ++polls;
    return 2 * polls;
}

// The wait's polls all count against one budget: a calibration that
// measured the vertical blank itself (the process was put aside while it
// waited for a horizontal one) leaves a count that no blank outlasts, and
// the wait then ends after the budget, not after poll_limit blank periods.
void wait_vertical_blank(uint32_t count) {
    uint16_t port = status_port();
    uint32_t budget = poll_limit;
    auto poll = [&] { return budget-- ? status(port) : uint8_t(0xFF); };
    while (budget) {
        while (budget && (poll() & display_disabled)) {
        }
        while (budget && !(poll() & display_disabled)) {
        }
        uint32_t polls = 0;
        while (budget && polls <= count && (poll() & display_disabled)) ++polls;
        if (polls > count) return;
    }
}

}  // namespace kalvo
