// The keyboard controller of the hosted PC: data port 60h and IRQ 1, one
// interrupt per scan code byte (set 1).
//
// A real controller holds one byte; this one queues what arrives while IRQ 1
// is masked or in service: a few strokes, or a test's burst. The queue is the
// main thread's: it changes only with the asynchronous signal blocked or
// inside delivery (see irq.h).
//
// The keyboard at the other end of the line (the host input) may hold
// strokes that go ahead of everything, the break key: the controller takes
// one whenever it has nothing else to latch.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr uint16_t kbd_data_port = 0x60;

// Strokes that the keyboard holds for delivery at once. waiting tells whether
// one is there (called inside the signal handler too: async-signal-safe);
// take hands one to kbd_controller_push and runs only inside delivery.
struct KbdUrgentInput {
    bool (*waiting)();
    void (*take)();
};

// Attaches the controller to IRQ 1 with its keyboard's urgent strokes; later
// calls change nothing.
void kbd_controller_attach(KbdUrgentInput urgent);

// Queues the bytes for IRQ 1 (main thread; what exceeds the queue is lost).
void kbd_controller_push(const uint8_t* codes, int count);

// IRQ 1 wants an interrupt: bytes queued or an urgent stroke waiting.
bool kbd_controller_pending();

// Bytes latched into port 60h so far: a waiter sees whether any arrived.
uint32_t kbd_bytes_delivered();

// Port 60h: the byte of the interrupt being handled (the last one latched).
uint8_t kbd_read_data();

}  // namespace kalvo::platform
