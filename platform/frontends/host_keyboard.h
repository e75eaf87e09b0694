// The keyboard of the hosted PC: what reaches the keyboard controller
// (devices/keyboard_controller.h) as scan code set 1 bytes for IRQ 1.
//
// Bytes come from two places:
// - kbd_inject_scan_codes, for tests and internal use;
// - the host input (standard input), read by a thread of its own and turned
//   into key strokes by the scan code translator (scan_codes.h).
//
// Delivery of host keys. The driver's key FIFO has 32 entries, so a script
// piped into the program must not be poured in at once: an ordinary key is
// delivered on demand, when the system waits for a key and calls
// kbd_wait_input. The break key (Ctrl-C from the terminal, or SIGINT) is
// delivered at once: the reader thread signals the main thread, which takes
// the break's bytes as asynchronous IRQ 1s wherever it is (see
// devices/irq.h).
//
// End of input: in stream mode, once standard input has ended and every key
// has been delivered, the next key wait ends the program (after the
// before-end hook, which flushes the console output) with status 1 when an
// error was reported during the run and 0 otherwise. In terminal mode the
// end of input only stops the reader.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Queues the bytes for IRQ 1. On the main thread they are delivered at once
// (one IRQ 1 per byte, synchronously) as far as the interrupt controller
// lets them through; the rest wait. From another thread they wait for the
// main thread's next key wait.
void kbd_inject_scan_codes(const uint8_t* codes, int count);

// Starts the host input reader on standard input.
void kbd_host_start(bool stream_mode);
// The same on another descriptor (tests use a pipe); kbd_host_stop ends the
// reader and forgets the keys not yet delivered.
void kbd_host_start_fd(int fd, bool stream_mode);
void kbd_host_stop();

// Called by the key-wait loop on the main thread, with interrupts enabled:
// delivers the next host key's scan codes as IRQ 1s, waiting up to
// timeout_ms for one (0: do not wait, negative: wait as long as it takes).
// True when something was delivered. In stream mode at the end of input it
// ends the program instead of returning.
bool kbd_wait_input(int timeout_ms);

// Runs just before the end of input ends the program.
void kbd_set_before_end_hook(void (*hook)());

}  // namespace kalvo::platform
