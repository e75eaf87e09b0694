// The keyboard driver: the IRQ 1 handler that reads the keyboard controller,
// tracks the modifier keys, translates each key press through the key table
// (console/key_table.h) and queues its 16-bit key code in the key FIFO, and
// the readers of that FIFO. The break key (record 0) is never queued: its
// press is a Ctrl-Break.
//
// The handler is the only writer of the write index, the modifier bytes and
// the key-state array; readers own the read index and take a code with
// interrupts disabled, so the handler never sees half a read.
#pragma once
#include <cstdint>

#include "console/key_table.h"

namespace kalvo {

namespace platform {
class IrqContext;
}

constexpr int key_fifo_size = 32;

// Install: clears the FIFO, the E0 flag, the modifier bytes and the key
// states, keeps the previous IRQ 1 handler and puts this one in its place,
// sets sys.KeyboardInstalled and tells the exit path how to remove it.
void keyboard_install();
// Remove (only when installed): the previous handler comes back.
void keyboard_remove();

bool key_available();    // a code waits in the FIFO
uint16_t key_wait();     // waits for a code and takes it (never yields)
bool key_take(uint16_t& code);  // takes a code if one waits
void key_fifo_clear();

// The modifier state bytes: bit 0 and bit 1 for the two keys of each kind.
uint8_t shift_state();
uint8_t ctrl_state();
uint8_t alt_state();
// 1 while ordinary key index (7..109) is held down; 0 for 0..6.
uint8_t key_state(int index);

// KeyIndice: the index of the record that produces code, or -1.
int32_t key_index_of(uint32_t code);

// The IRQ 1 handler itself.
void keyboard_interrupt(platform::IrqContext& ctx);

// What a break key press calls, before the end of interrupt:
// break_key_pressed (kernel/ctrl_break.h) unless replaced (tests watch the
// press through their own). True when the break is taken at once: the FIFO
// is emptied then.
using BreakKeyAction = bool (*)(platform::IrqContext& ctx);
void set_break_key_action(BreakKeyAction action);  // nullptr: the default again

}  // namespace kalvo
