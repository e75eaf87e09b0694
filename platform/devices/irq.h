// Hardware interrupts of the hosted PC: the two interrupt controllers (masks,
// in-service bits, end-of-interrupt) and the delivery of IRQs to the
// system's handlers.
//
// An IRQ is raised by a device (the keyboard: one IRQ 1 per scan code byte)
// and reaches the handler installed for it, exactly once per interrupt, in
// one of two ways:
// - synchronously, on the main thread, from a platform call that delivers
//   what is waiting (the key wait, an injection, an EOI or unmask that lets a
//   waiting IRQ through);
// - asynchronously, inside a signal handler on the main thread, interrupting
//   whatever runs there (generated code included). The context then gives
//   the interrupted EIP and ESP and can redirect the interrupted code, which
//   is how a break raises its error at once.
// Delivery follows the controllers as a PC does: a masked IRQ waits, an IRQ
// in service blocks itself and lower priorities until its EOI (port 20h,
// port A0h for IRQ 8..15), and "interrupts disabled" holds everything.
//
// Everything here is for the main thread (the one the process started on),
// except irq_request_async.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr int irq_count = 16;       // two cascaded 8-input controllers
constexpr int irq_keyboard = 1;
constexpr int irq_cascade = 2;      // the slave controller's input on the master
constexpr int irq_rtc = 8;

class IrqContext {
public:
    static IrqContext synchronous() { return IrqContext(nullptr); }
    // ucontext is the third argument of an SA_SIGINFO handler.
    static IrqContext from_signal(void* ucontext) { return IrqContext(ucontext); }

    bool asynchronous() const { return ucontext_ != nullptr; }
    // The interrupted code's EIP and ESP (0 when synchronous).
    uint32_t eip() const;
    uint32_t esp() const;
    // Makes the interrupted code continue at new_eip once the handler
    // returns. Only an asynchronous interrupt can be redirected; false
    // otherwise.
    bool redirect(uint32_t new_eip);
    bool redirected() const { return redirected_; }

private:
    explicit IrqContext(void* ucontext) : ucontext_(ucontext) {}
    void* ucontext_;
    bool redirected_ = false;
};

// A handler runs with interrupts disabled and must acknowledge its interrupt
// (non-specific EOI 0x20 to port 20h; IRQ 8..15 also to port A0h). It must
// return: a handler that needs to leave (the break) redirects an
// asynchronous interrupt, or records its request when synchronous.
using IrqHandler = void (*)(IrqContext& ctx);

// The installed handler; at start each IRQ has a BIOS-like one that
// acknowledges and drops its interrupt. The caller keeps the previous
// handler and puts it back when it leaves, as on a PC.
IrqHandler irq_handler(int irq);
void irq_set_handler(int irq, IrqHandler h);

// A device that raises an IRQ: pending tells whether it wants an interrupt
// (called also inside the signal handler: it must be async-signal-safe);
// acknowledge is called just before the handler runs (the keyboard latches
// its next byte into port 60h there).
struct IrqSource {
    bool (*pending)();
    void (*acknowledge)();
};
void irq_attach_source(int irq, IrqSource source);

// Delivers what the controllers let through, synchronously. Does nothing off
// the main thread, while interrupts are disabled, or inside a handler.
void irq_service();

// Asks for asynchronous delivery on the main thread (a signal to it). Safe
// from any thread and from signal handlers. Needs irq_start_async first.
void irq_request_async();
// Installs the signal handler that delivers IRQs asynchronously, on an
// alternate signal stack (generated code runs on 4 KB return stacks that
// cannot take a signal frame). Call once, on the main thread.
void irq_start_async();

// The signal behind irq_request_async: a real-time signal, held back with
// SIGINT while interrupts are disabled. Sent from outside the process, it
// ends the process as its default action would (host_exit_by_signal).
int irq_async_signal();

// For a wait that delivers synchronously around its sleep and sleeps with
// the signal let through: while held, the signal only interrupts the sleep.
void irq_hold_for_wait(bool hold);

// The processor's interrupt flag for the system: while disabled no IRQ is
// delivered in either way (the asynchronous signal is blocked). Readers of
// the key FIFO take a code with interrupts disabled.
void irq_disable();
void irq_enable();
bool irq_enabled();

// For the error routine: a handler that was left without returning leaves
// delivery marked busy with interrupts disabled; this clears that state and
// enables interrupts.
void irq_reset_delivery();

// The interrupt controllers' ports 20h/21h (master) and A0h/A1h (slave).
// Writes: OCW1 masks on the odd port; on the even port EOI (non-specific
// 0x20, specific 0x60 + n), OCW3 register select, ICW1 starting an
// initialisation (the following writes to the odd port are ICW2..ICW4).
// Reads: the mask on the odd port, IRR or ISR (as OCW3 selected) on the
// even port.
uint8_t pic_read(uint16_t port);
void pic_write(uint16_t port, uint8_t value);

// The masks, saved at start and restored at exit by the system.
struct PicMasks {
    uint8_t master;
    uint8_t slave;
};
PicMasks pic_masks();
void pic_set_masks(PicMasks masks);

}  // namespace kalvo::platform
