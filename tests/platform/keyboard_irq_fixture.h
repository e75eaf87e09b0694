// IRQ 1 with a recording handler in place of the system's, for the tests of
// the keyboard controller and of the host keyboard that feeds it.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/devices/io_ports.h"
#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/frontends/host_keyboard.h"

namespace kalvo::testing {

constexpr uint16_t pic_command = 0x20, pic_mask = 0x21;
constexpr uint8_t eoi = 0x20, irq1_bit = 0x02;

// What the recording handlers saw, one entry per IRQ 1.
struct Seen {
    std::vector<uint8_t> bytes;
    int async_count = 0;
    int sync_count = 0;
    bool redirect_refused = false;
    uint32_t last_eip = 0;
};
inline Seen seen;
inline std::atomic<int> async_bytes{0};  // counted inside the signal handler

inline void record_and_ack(platform::IrqContext& ctx) {
    uint8_t b = uint8_t(platform::port_in(platform::kbd_data_port, 1));
    if (ctx.asynchronous()) {
        async_bytes.fetch_add(1);
    } else {
        seen.bytes.push_back(b);
        ++seen.sync_count;
        seen.redirect_refused = !ctx.redirect(0x1234);
    }
    platform::port_out(pic_command, eoi, 1);
}

class KeyboardIrq : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace platform;
        seen = Seen{};
        async_bytes.store(0);
        previous_ = irq_handler(irq_keyboard);
        masks_ = pic_masks();
        irq_set_handler(irq_keyboard, record_and_ack);
        pic_set_masks(PicMasks{uint8_t(masks_.master & ~irq1_bit), masks_.slave});
    }
    void TearDown() override {
        using namespace platform;
        kbd_host_stop();
        irq_set_handler(irq_keyboard, record_and_ack);  // drain whatever waits
        irq_enable();
        pic_set_masks(PicMasks{uint8_t(masks_.master & ~irq1_bit), masks_.slave});
        irq_set_handler(irq_keyboard, previous_);
        pic_set_masks(masks_);
    }
    void inject(std::vector<uint8_t> codes) {
        platform::kbd_inject_scan_codes(codes.data(), int(codes.size()));
    }

    platform::IrqHandler previous_ = nullptr;
    platform::PicMasks masks_{};
};

}  // namespace kalvo::testing
