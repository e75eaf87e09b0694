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
// kbd_wait_input. A break (SIGINT, a Ctrl-C at the terminal that becomes
// one, see below) is delivered at once: the reader thread signals the main
// thread, which takes the break's bytes as asynchronous IRQ 1s wherever it
// is (see devices/irq.h).
//
// Modifiers held while their key is read. A terminal reports Shift, Ctrl
// and Alt only together with a key, and the translator's stroke lets them
// go right after it (scan_codes.h); a program that asks whether Shift is
// down while it handles Shift+Down must still see it down. So a stroke's
// modifier breaks are held back: they go to the controller just before the
// next key's bytes, or at the first key wait (any call of the functions
// below) after the program has read the key, whichever comes first. "Read"
// is what the program keys query says: its FIFO is empty; without a query
// the key counts as read at once and the breaks follow it in the same call.
// Injected scan codes are sent as given (a main-thread injection lets the
// held modifiers go first, as the next key would).
//
// Ctrl-C at the terminal (the byte 0x03) is the Ctrl+C key while the system
// waits for a key and the break key while it runs:
// - it waits among the host keys, in its place, as the Ctrl+C key (Ctrl
//   and C: the layout's code 0x0003);
// - a key wait takes it as any other key. A key wait is a call of these
//   functions with a timeout other than 0 (the line editor, the editor,
//   `key`, all threads waiting for keys); a poll (timeout 0: `?key`, `key`
//   while other threads run) is not, it leaves the Ctrl+C where it is;
// - a Ctrl+C not taken within 250 ms of its arrival, or of the last host
//   key the system took if that came later, becomes the break at that
//   moment, together with every other Ctrl+C still waiting: the system is
//   running, not reading keys. The keys typed before and after it stay
//   queued, as with SIGINT.
// Both outcomes are decided under one lock, so each Ctrl+C is exactly one
// of them. Typed ahead while the system handles keys, a Ctrl+C is a key;
// typed while a word runs, it stops the word within a quarter second.
//
// Piped input (stream mode) is a script, typed in order:
// - a break byte (Ctrl-C, 0x03) is always the break key; it goes off in its place: once every key
//   before it has been delivered and taken by the program (the program's
//   key FIFO is empty), then at once, as a key press would, even while a
//   word runs. SIGINT stays immediate;
// - a last line without a line feed is entered all the same;
// - a line longer than the line editor keeps (piped_lines.h) is reported on
//   standard error with its number, when it is typed.
//
// End of input: once standard input has ended and every key has been
// delivered, the next key wait ends the program (after the before-end hook,
// which flushes the console output) with the status of a normal end
// (process/host_exit.h: in stream mode 1 when an error was reported during
// the run, else 0; at the terminal 0).
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Queues the bytes for IRQ 1. On the main thread they are delivered at once
// (one IRQ 1 per byte, synchronously) as far as the interrupt controller
// lets them through; the rest wait. From another thread they wait for the
// main thread's next key wait.
void kbd_inject_scan_codes(const uint8_t* codes, int count);

// Starts the host input reader on standard input; stream_mode: the input
// is a piped script (see above).
void kbd_host_start(bool stream_mode);
// The same on another descriptor (tests use a pipe); kbd_host_stop ends the
// reader and forgets the keys not yet delivered (the held modifier breaks
// of the key last delivered go to the controller then).
void kbd_host_start_fd(int fd, bool stream_mode);
void kbd_host_stop();

// Called by the key-wait loop on the main thread, with interrupts enabled:
// delivers the next host key's scan codes as IRQ 1s, waiting up to
// timeout_ms for one (0: do not wait, negative: wait as long as it takes).
// True when something was delivered. At the end of input it ends the
// program instead of returning.
bool kbd_wait_input(int timeout_ms);
// The same for a key wait while other threads may still run: at the end of
// input it only waits out the timeout (0: returns at once; never negative)
// and returns false instead of ending the program.
bool kbd_wait_input_no_end(int timeout_ms);

// Tells piped input whether the program still holds keys it has not taken
// (its key FIFO is not empty). Called from the reader thread too: it must
// only read. Without one, a delivered key counts as taken.
void kbd_set_program_keys_query(bool (*keys_waiting)());

// Runs just before the end of input ends the program.
void kbd_set_before_end_hook(void (*hook)());

}  // namespace kalvo::platform
