#include "console/keyboard_driver.h"

#include "kernel/ctrl_break.h"
#include "kernel/program_exit.h"
#include "kernel/system_vars.h"
#include "platform/devices/io_ports.h"
#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/host_keyboard.h"

namespace kalvo {
namespace {

// Record roles: 0 the break key, 1..6 the modifiers, ordinary keys after.
constexpr int break_key_record = 0;
constexpr int first_ordinary_key = 7;

constexpr uint8_t e0_byte = 0xE0;
constexpr uint8_t release_bit = 0x80;
constexpr uint16_t pic_master_command = 0x20;
constexpr uint8_t eoi_nonspecific = 0x20;
constexpr uint8_t installed_flag = 0xFF;

// The handler runs in between any two instructions of the main thread: all
// of its state is volatile.
volatile uint16_t fifo[key_fifo_size];
volatile uint32_t fifo_count = 0;
volatile uint32_t fifo_write = 0;
volatile uint32_t fifo_read = 0;

volatile uint8_t e0_pending = 0;
// Modifier state bytes, indexed by KeyClass (the plain entry stays 0).
volatile uint8_t modifier_bits[key_class_count];
volatile uint8_t key_states[key_records_max];

platform::IrqHandler previous_handler = nullptr;
BreakKeyAction break_action = nullptr;

void acknowledge() { platform::port_out(pic_master_command, eoi_nonspecific, 1); }

void clear_fifo() {
    fifo_count = 0;
    fifo_write = 0;
    fifo_read = 0;
}

// The first record from `from` on, up to the terminator, whose scan word is
// scan; -1 when none. A scan word of 0 is the terminator's and names no key.
int find_scan(uint16_t scan, int from) {
    if (scan == 0) return -1;
    for (int i = from; i < key_records_max && key_table[i].scan != 0; ++i)
        if (key_table[i].scan == scan) return i;
    return -1;
}

// Records 1..6: the Shift, Ctrl and Alt keys, two of each.
KeyClass modifier_of(int record) { return KeyClass((record + 1) / 2); }
uint8_t modifier_bit(int record) { return uint8_t(1u << ((record + 1) % 2)); }

// Shift wins over Ctrl, Ctrl over Alt.
KeyClass class_in_force() {
    if (modifier_bits[key_shift]) return key_shift;
    if (modifier_bits[key_ctrl]) return key_ctrl;
    if (modifier_bits[key_alt]) return key_alt;
    return key_plain;
}

void queue(uint16_t code) {
    if (fifo_count == key_fifo_size) return;  // full: the key is lost
    fifo[fifo_write] = code;
    fifo_write = (fifo_write + 1) % key_fifo_size;
    fifo_count = fifo_count + 1;
}

void release(uint16_t scan) {
    int i = find_scan(scan, 1);
    if (i < 0) return;
    if (i < first_ordinary_key)
        modifier_bits[modifier_of(i)] = uint8_t(modifier_bits[modifier_of(i)] & ~modifier_bit(i));
    else
        key_states[i] = 0;
}

void press(uint16_t scan) {
    int i = find_scan(scan, 1);
    if (i < 0) return;
    if (i < first_ordinary_key) {
        modifier_bits[modifier_of(i)] = uint8_t(modifier_bits[modifier_of(i)] | modifier_bit(i));
        return;
    }
    key_states[i] = 1;
    KeyClass c = class_in_force();
    uint16_t code = key_table[i].codes[c];
    queue(code == key_code_none ? synthesized_key_code(c, scan) : code);
}

// The break is taken at once only where nothing holds it off; otherwise it
// waits as BreakPending. Either way nothing is queued.
void break_key(platform::IrqContext& ctx) {
    if ((break_action ? break_action : break_key_pressed)(ctx)) clear_fifo();
    acknowledge();
}

}  // namespace

void keyboard_interrupt(platform::IrqContext& ctx) {
    uint8_t byte = uint8_t(platform::port_in(platform::kbd_data_port, 1));
    uint16_t high = 0;
    if (e0_pending) {
        e0_pending = 0;
        high = scan_e0_prefix;
    } else if (byte == e0_byte) {
        e0_pending = 1;
        acknowledge();
        return;
    }
    uint16_t scan = uint16_t(high | (byte & ~release_bit));
    if (byte & release_bit) {
        release(scan);
    } else if (key_table[break_key_record].scan != 0 && scan == key_table[break_key_record].scan) {
        break_key(ctx);
        return;
    } else {
        press(scan);
    }
    acknowledge();
}

void keyboard_install() {
    // A second install would keep this handler as the one to restore.
    if (sys.KeyboardInstalled) return;
    clear_fifo();
    e0_pending = 0;
    for (int c = 0; c < key_class_count; ++c) modifier_bits[c] = 0;
    for (int i = 0; i < key_records_max; ++i) key_states[i] = 0;
    previous_handler = platform::irq_handler(platform::irq_keyboard);
    platform::irq_set_handler(platform::irq_keyboard, keyboard_interrupt);
    sys.KeyboardInstalled = installed_flag;
    set_keyboard_remover(keyboard_remove);
}

void keyboard_remove() {
    if (!sys.KeyboardInstalled) return;
    platform::irq_set_handler(platform::irq_keyboard, previous_handler);
    sys.KeyboardInstalled = 0;
}

bool key_available() { return fifo_count != 0; }

bool key_take(uint16_t& code) {
    bool enabled = platform::irq_enabled();
    platform::irq_disable();
    bool got = fifo_count != 0;
    if (got) {
        code = fifo[fifo_read];
        fifo_read = (fifo_read + 1) % key_fifo_size;
        fifo_count = fifo_count - 1;
    }
    if (enabled) platform::irq_enable();
    return got;
}

uint16_t key_wait() {
    uint16_t code;
    while (!key_take(code)) {
        // What was written must be seen before the user answers it.
        platform::console_flush();
        // The wait stands for the BIOS work of a PC's key wait: a break
        // that comes meanwhile is raised when it ends.
        ctrl_break_off();
        platform::kbd_wait_input(-1);
        ctrl_break_restore();
    }
    return code;
}

void key_fifo_clear() {
    bool enabled = platform::irq_enabled();
    platform::irq_disable();
    clear_fifo();
    if (enabled) platform::irq_enable();
}

uint8_t shift_state() { return modifier_bits[key_shift]; }
uint8_t ctrl_state() { return modifier_bits[key_ctrl]; }
uint8_t alt_state() { return modifier_bits[key_alt]; }

uint8_t key_state(int index) {
    return index >= first_ordinary_key && index < key_records_max ? key_states[index] : 0;
}

int32_t key_index_of(uint32_t code) {
    uint16_t c = uint16_t(code);
    if (c < 0x100) {
        for (int i = 0; i < key_records_max && key_table[i].scan != 0; ++i)
            for (int k = 0; k < key_class_count; ++k)
                if (key_table[i].codes[k] == c) return i;
        return -1;
    }
    uint8_t h = uint8_t(c >> 8), l = uint8_t(c);
    uint16_t scan = l < key_e0_bit ? l : uint16_t(scan_e0_prefix | (l - key_e0_bit));
    int cls;
    switch (h) {
        case 1: return find_scan(scan, 0);
        case 2: cls = key_shift; break;
        case 4: cls = key_ctrl; break;
        case 8: cls = key_alt; break;
        default: return -1;
    }
    for (int i = 0; i < key_records_max && key_table[i].scan != 0; ++i)
        if (key_table[i].scan == scan && key_table[i].codes[cls] == key_code_none) return i;
    return -1;
}

void set_break_key_action(BreakKeyAction action) { break_action = action; }

}  // namespace kalvo
