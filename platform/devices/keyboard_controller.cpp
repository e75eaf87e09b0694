#include "platform/devices/keyboard_controller.h"

#include "platform/devices/irq.h"

namespace kalvo::platform {
namespace {

// Bytes waiting for their IRQ 1 (see the header for who changes them).
constexpr int controller_bytes = 256;
uint8_t controller_queue[controller_bytes];
volatile int controller_head = 0;
volatile int controller_count = 0;
volatile uint8_t data_latch = 0;
volatile uint32_t bytes_delivered = 0;

bool nothing_waiting() { return false; }
void nothing_to_take() {}
KbdUrgentInput urgent_input{nothing_waiting, nothing_to_take};

bool irq1_pending() { return controller_count > 0 || urgent_input.waiting(); }

// Urgent strokes join the queue only here, inside delivery, so the queue
// never changes under the main thread.
void irq1_acknowledge() {
    if (controller_count == 0) urgent_input.take();
    if (controller_count == 0) return;
    data_latch = controller_queue[controller_head];
    controller_head = (controller_head + 1) % controller_bytes;
    controller_count = controller_count - 1;
    bytes_delivered = bytes_delivered + 1;
}

}  // namespace

void kbd_controller_attach(KbdUrgentInput urgent) {
    static bool attached = false;
    if (attached) return;
    urgent_input = urgent;
    irq_attach_source(irq_keyboard, IrqSource{irq1_pending, irq1_acknowledge});
    attached = true;
}

void kbd_controller_push(const uint8_t* codes, int count) {
    for (int i = 0; i < count && controller_count < controller_bytes; ++i) {
        controller_queue[(controller_head + controller_count) % controller_bytes] = codes[i];
        controller_count = controller_count + 1;
    }
}

bool kbd_controller_pending() { return irq1_pending(); }

uint32_t kbd_bytes_delivered() { return bytes_delivered; }

uint8_t kbd_read_data() { return data_latch; }

}  // namespace kalvo::platform
