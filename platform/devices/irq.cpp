#include "platform/devices/irq.h"
#include "platform/process/host_exit.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace kalvo::platform {
namespace {

// The signal that stands for the processor's interrupt line: a real-time
// one, so that requests queue apart from anything sent from outside, and
// SIGUSR1 and SIGUSR2 keep their default meaning. SIGINT is held with it: the
// keyboard turns it into the break key through this line.
int async_signal() { return SIGRTMIN; }

// An 8259A as far as the system uses it: mask (OCW1), in-service bits, the
// OCW3 read select and the ICW sequence that follows an ICW1.
struct Controller {
    uint8_t mask;
    uint8_t in_service;
    uint8_t init_step;  // 0 = operating; 1..3 = expecting ICW2, ICW3, ICW4
    bool expects_icw4;
    bool read_isr;
    uint8_t vector_base;
};
// The masks a PC BIOS leaves: timer, keyboard, cascade, floppy; RTC and the
// PS/2 mouse, coprocessor and disk on the slave.
Controller master{0xB8, 0, 0, false, false, 0x08};
Controller slave{0x8E, 0, 0, false, false, 0x70};

constexpr uint16_t master_command = 0x20, slave_command = 0xA0;
constexpr uint8_t eoi_nonspecific = 0x20, eoi_specific = 0x60;

void bios_master_irq(IrqContext&) { pic_write(master_command, eoi_nonspecific); }
void bios_slave_irq(IrqContext&) {
    pic_write(slave_command, eoi_nonspecific);
    pic_write(master_command, eoi_nonspecific);
}
IrqHandler bios_handler(int irq) { return irq < 8 ? bios_master_irq : bios_slave_irq; }

IrqHandler handlers[irq_count] = {
    bios_master_irq, bios_master_irq, bios_master_irq, bios_master_irq,
    bios_master_irq, bios_master_irq, bios_master_irq, bios_master_irq,
    bios_slave_irq,  bios_slave_irq,  bios_slave_irq,  bios_slave_irq,
    bios_slave_irq,  bios_slave_irq,  bios_slave_irq,  bios_slave_irq,
};
IrqSource sources[irq_count];

// Fully nested priorities: 0, 1, then the slave's 8..15 through the cascade
// input 2, then 3..7.
constexpr int priority_order[] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5, 6, 7};

// Main-thread state, also touched by the signal handler on that thread.
volatile sig_atomic_t interrupts_on = 1;
volatile sig_atomic_t delivering = 0;
volatile sig_atomic_t asked_again = 0;
volatile sig_atomic_t async_started = 0;
volatile sig_atomic_t held_for_wait = 0;

bool on_main_thread() {
    static thread_local const bool main = pid_t(syscall(SYS_gettid)) == getpid();
    return main;
}

void signal_set(sigset_t* s) {
    sigemptyset(s);
    sigaddset(s, async_signal());
    sigaddset(s, SIGINT);
}
void block_async(sigset_t* old) {
    sigset_t s;
    signal_set(&s);
    pthread_sigmask(SIG_BLOCK, &s, old);
}
void unblock_async() {
    sigset_t s;
    signal_set(&s);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
}

bool source_pending(int irq) { return sources[irq].pending && sources[irq].pending(); }

uint8_t bit(int n) { return uint8_t(1u << n); }
// An in-service IRQ blocks itself and every lower priority.
uint8_t at_or_above(int n) { return uint8_t((2u << n) - 1); }

bool let_through(int irq) {
    if (irq < 8)
        return !(master.mask & bit(irq)) && !(master.in_service & at_or_above(irq));
    int s = irq - 8;
    return !(master.mask & bit(irq_cascade)) && !(master.in_service & at_or_above(irq_cascade)) &&
           !(slave.mask & bit(s)) && !(slave.in_service & at_or_above(s));
}

int next_irq() {
    for (int irq : priority_order)
        if (source_pending(irq) && let_through(irq)) return irq;
    return -1;
}

void deliver(int irq, IrqContext& ctx) {
    if (sources[irq].acknowledge) sources[irq].acknowledge();
    if (irq < 8) {
        master.in_service |= bit(irq);
    } else {
        slave.in_service |= bit(irq - 8);
        master.in_service |= bit(irq_cascade);
    }
    handlers[irq](ctx);
}

// Handlers run with interrupts disabled; the flag the interrupted code had
// comes back afterwards, as IRET restores IF.
void run_delivery(IrqContext& ctx) {
    sig_atomic_t was_on = interrupts_on;
    for (;;) {
        delivering = 1;
        asked_again = 0;
        for (int irq; (irq = next_irq()) >= 0;) {
            interrupts_on = 0;
            deliver(irq, ctx);
        }
        delivering = 0;
        // A signal that came while a handler had interrupts on again.
        if (!asked_again) break;
    }
    interrupts_on = was_on;
}

// Only this process's own requests stand for the line (tgkill from itself);
// the signal sent from outside ends the process as its default action would.
bool own_request(const siginfo_t* info) {
    return info->si_code == SI_TKILL && info->si_pid == getpid();
}

void on_async_signal(int sig, siginfo_t* info, void* ucontext) {
    if (!own_request(info)) host_exit_by_signal(sig);
    if (held_for_wait) return;  // the wait delivers, synchronously
    if (delivering) {
        asked_again = 1;
        return;
    }
    if (!interrupts_on) return;  // cannot happen while the signal is blocked
    int saved_errno = errno;
    IrqContext ctx = IrqContext::from_signal(ucontext);
    run_delivery(ctx);
    errno = saved_errno;
}

// Big enough for the signal frame (with the FPU state) and the system's
// keyboard handler.
constexpr size_t signal_stack_bytes = 64 * 1024;
alignas(16) char signal_stack[signal_stack_bytes];

void ensure_signal_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t ss{};
    ss.ss_sp = signal_stack;
    ss.ss_size = signal_stack_bytes;
    sigaltstack(&ss, nullptr);
}

void clear_highest_in_service(Controller& c) {
    for (int n = 0; n < 8; ++n) {
        if (c.in_service & bit(n)) {
            c.in_service &= uint8_t(~bit(n));
            return;
        }
    }
}

void write_controller(Controller& c, bool odd_port, uint8_t value) {
    if (odd_port) {
        switch (c.init_step) {
        case 1: c.vector_base = value & 0xF8, c.init_step = 2; return;       // ICW2
        case 2: c.init_step = c.expects_icw4 ? 3 : 0; return;                // ICW3
        case 3: c.init_step = 0; return;                                     // ICW4
        default: c.mask = value; return;                                     // OCW1
        }
    }
    if (value & 0x10) {  // ICW1: the controller starts afresh, all unmasked
        c.init_step = 1;
        c.expects_icw4 = value & 0x01;
        c.mask = 0;
        c.in_service = 0;
        c.read_isr = false;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
        if (value & 0x02) c.read_isr = value & 0x01;
        return;
    }
    uint8_t command = value & 0xE0;  // OCW2; the rotations are not used
    if (command == eoi_nonspecific) clear_highest_in_service(c);
    else if (command == eoi_specific) c.in_service &= uint8_t(~bit(value & 7));
}

uint8_t requests(bool of_slave) {
    uint8_t r = 0;
    for (int n = 0; n < 8; ++n)
        if (source_pending(of_slave ? n + 8 : n)) r |= bit(n);
    if (!of_slave && requests(true)) r |= bit(irq_cascade);
    return r;
}

}  // namespace

uint32_t IrqContext::eip() const {
    if (!ucontext_) return 0;
    return uint32_t(static_cast<ucontext_t*>(ucontext_)->uc_mcontext.gregs[REG_EIP]);
}

uint32_t IrqContext::esp() const {
    if (!ucontext_) return 0;
    return uint32_t(static_cast<ucontext_t*>(ucontext_)->uc_mcontext.gregs[REG_ESP]);
}

bool IrqContext::redirect(uint32_t new_eip) {
    if (!ucontext_) return false;
    static_cast<ucontext_t*>(ucontext_)->uc_mcontext.gregs[REG_EIP] = greg_t(new_eip);
    redirected_ = true;
    return true;
}

IrqHandler irq_handler(int irq) {
    return irq >= 0 && irq < irq_count ? handlers[irq] : nullptr;
}

void irq_set_handler(int irq, IrqHandler h) {
    if (irq < 0 || irq >= irq_count) return;
    handlers[irq] = h ? h : bios_handler(irq);
}

void irq_attach_source(int irq, IrqSource source) {
    if (irq >= 0 && irq < irq_count) sources[irq] = source;
}

void irq_service() {
    if (!on_main_thread() || !interrupts_on || delivering || next_irq() < 0) return;
    sigset_t old;
    block_async(&old);
    IrqContext ctx = IrqContext::synchronous();
    run_delivery(ctx);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void irq_request_async() {
    if (!async_started) return;  // the signal would end the process
    pid_t pid = getpid();
    syscall(SYS_tgkill, pid, pid, async_signal());
}

void irq_start_async() {
    if (async_started || !on_main_thread()) return;
    ensure_signal_stack();
    struct sigaction sa{};
    sa.sa_sigaction = on_async_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    signal_set(&sa.sa_mask);
    sigaction(async_signal(), &sa, nullptr);
    async_started = 1;
}

int irq_async_signal() { return async_signal(); }

void irq_hold_for_wait(bool hold) { held_for_wait = hold; }

void irq_disable() {
    if (!on_main_thread()) return;
    block_async(nullptr);
    interrupts_on = 0;
}

void irq_enable() {
    if (!on_main_thread()) return;
    interrupts_on = 1;
    unblock_async();
    irq_service();
}

bool irq_enabled() { return interrupts_on; }

void irq_reset_delivery() {
    delivering = 0;
    asked_again = 0;
    irq_enable();
}

uint8_t pic_read(uint16_t port) {
    Controller& c = (port & 0x80) ? slave : master;
    if (port & 1) return c.mask;
    return c.read_isr ? c.in_service : requests(&c == &slave);
}

void pic_write(uint16_t port, uint8_t value) {
    Controller& c = (port & 0x80) ? slave : master;
    // Outside a handler the signal handler could run between reading and
    // writing the in-service bits.
    bool guard = on_main_thread() && !delivering;
    sigset_t old;
    if (guard) block_async(&old);
    write_controller(c, port & 1, value);
    if (guard) pthread_sigmask(SIG_SETMASK, &old, nullptr);
    irq_service();  // an EOI or an unmask can let a waiting IRQ through
}

PicMasks pic_masks() { return PicMasks{master.mask, slave.mask}; }

void pic_set_masks(PicMasks masks) {
    master.mask = masks.master;
    slave.mask = masks.slave;
    irq_service();
}

}  // namespace kalvo::platform
