/*
 * Feeds scan codes to the emulated keyboard controller and checks how they reach the IRQ 1
 * handler: in order, one per interrupt, and held back by the mask, by an unfinished interrupt or
 * by disabled interrupts. The fixture installs a recording handler and unmasks IRQ 1 before a
 * test, then restores both afterwards. A test injects bytes, opens or closes one of these gates,
 * and compares what the shared record seen has collected.
 */
#include "platform/devices/keyboard_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "keyboard_irq_fixture.h"
#include "platform/devices/io_ports.h"
#include "platform/devices/irq.h"

namespace kalvo::platform {
namespace {

using namespace kalvo::testing;

// Leaves out the end of interrupt that record_and_ack sends, so IRQ 1 stays in service and the
// test decides when the next byte may come.
void record_without_ack(IrqContext&) { seen.bytes.push_back(uint8_t(port_in(kbd_data_port, 1))); }

class KeyboardController : public KeyboardIrq {};

TEST_F(KeyboardController, InjectedBytesArriveOneIrqEachInOrder) {
    inject({0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D});
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}));
    EXPECT_EQ(seen.sync_count, 6);
    EXPECT_TRUE(seen.redirect_refused) << "a synchronous interrupt cannot be redirected";
    EXPECT_EQ(port_in(kbd_data_port, 1), 0x9Du) << "port 60h keeps the last byte";
}

TEST_F(KeyboardController, MaskedIrqWaitsUntilUnmasked) {
    port_out(pic_mask, pic_masks().master | irq1_bit, 1);
    inject({0x1E, 0x9E});
    EXPECT_TRUE(seen.bytes.empty());
    EXPECT_EQ(port_in(pic_command, 1) & irq1_bit, irq1_bit) << "IRR shows the waiting request";
    port_out(pic_mask, pic_masks().master & ~irq1_bit, 1);
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(KeyboardController, NextByteWaitsForTheEndOfInterrupt) {
    irq_set_handler(irq_keyboard, record_without_ack);
    inject({0x10, 0x90, 0x11});
    ASSERT_EQ(seen.bytes, (std::vector<uint8_t>{0x10}));
    port_out(pic_command, 0x0B, 1);  // OCW3: read the in-service register
    EXPECT_EQ(port_in(pic_command, 1) & irq1_bit, irq1_bit);
    // Selects the request register again, since the choice outlasts this test and
    // MaskedIrqWaitsUntilUnmasked expects port 20h to show requests.
    port_out(pic_command, 0x0A, 1);
    port_out(pic_command, eoi, 1);  // lets exactly the next one through
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x10, 0x90}));
    port_out(pic_command, 0x61, 1);  // specific EOI for IRQ 1
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x10, 0x90, 0x11}));
    // Finishes the interrupt for 0x11 too, so none stays in service to block the fixture's
    // draining or a later test.
    port_out(pic_command, eoi, 1);
}

TEST_F(KeyboardController, NothingIsDeliveredWhileInterruptsAreDisabled) {
    irq_disable();
    EXPECT_FALSE(irq_enabled());
    inject({0x2C, 0xAC});
    EXPECT_TRUE(seen.bytes.empty());
    irq_enable();
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x2C, 0xAC}));
}

TEST_F(KeyboardController, HandlerIsReadBeforeReplacementAndRestorable) {
    IrqHandler mine = irq_handler(irq_keyboard);
    EXPECT_EQ(mine, record_and_ack);
    irq_set_handler(irq_keyboard, nullptr);  // back to the BIOS-like default
    IrqHandler bios = irq_handler(irq_keyboard);
    EXPECT_NE(bios, nullptr);
    inject({0x1E, 0x9E});
    EXPECT_TRUE(seen.bytes.empty()) << "the default handler drops the keys";
    irq_set_handler(irq_keyboard, mine);
    inject({0x30});
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x30})) << "the default acknowledged its interrupts";
}

}  // namespace
}  // namespace kalvo::platform
