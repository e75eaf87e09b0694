#include "platform/frontends/host_keyboard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/piped_lines.h"
#include "platform/frontends/scan_codes.h"
#include "platform/frontends/screen_write.h"
#include "platform/process/host_exit.h"

namespace kalvo::platform {
namespace {

// ---- Key strokes from the host reader --------------------------------------
// A stroke as it waits for delivery, with the number of the piped line that
// it makes too long (0: none), for the note when it is typed. A Ctrl+C typed
// at the terminal waits as the Ctrl+C key, undecided (see below), since it
// arrived at arrived_ms; dropped once it became the break instead.
struct HostStroke {
    KeyStroke key;
    uint32_t long_line;
    bool ctrl_c;
    bool dropped;
    int64_t arrived_ms;
};

// Single consumer at a time, producers serialised by a mutex: the host keys
// are taken under producer_lock (the main thread delivers them, and a break
// in piped input leaves them from either thread); the breaks are taken by
// the main thread alone, in delivery. The reader stops reading while the
// ring is full, so its size only smooths bursts.
template <int N>
class StrokeRing {
public:
    bool push(const HostStroke& k) {
        uint32_t t = tail_.load(std::memory_order_relaxed);
        if (t - head_.load(std::memory_order_acquire) == N) return false;
        slots_[t % N] = k;
        tail_.store(t + 1, std::memory_order_release);
        return true;
    }
    bool pop(HostStroke& k) {
        if (!peek(k)) return false;
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }
    bool peek(HostStroke& k) const {
        uint32_t h = head_.load(std::memory_order_relaxed);
        if (h == tail_.load(std::memory_order_acquire)) return false;
        k = slots_[h % N];
        return true;
    }
    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }
    // Every waiting stroke, oldest first (under producer_lock: the consumer
    // reads its strokes under it too).
    template <class F>
    void each(F f) {
        for (uint32_t i = head_.load(), t = tail_.load(); i != t; ++i) f(slots_[i % N]);
    }
    void clear() { head_.store(tail_.load()); }

private:
    HostStroke slots_[N];
    std::atomic<uint32_t> head_{0}, tail_{0};
};

StrokeRing<256> host_keys;
StrokeRing<8> host_breaks;  // more breaks than this waiting are one break
pthread_mutex_t producer_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> signal_breaks{0};  // SIGINTs not yet delivered
std::atomic<bool> input_ended{false};

// Piped input: the breaks queued among the host keys, and whether the
// stroke last handed to the controller is still on its way (bytes not yet
// through IRQ 1).
std::atomic<int> queued_breaks{0};
std::atomic<bool> in_flight{false};

// Ctrl-Break as a PC sends it; SIGINT stands for this stroke.
constexpr KeyStroke ctrl_break = {
    {scan::left_ctrl, scan::e0_prefix, scan::break_key, scan::e0_prefix,
     uint8_t(scan::break_key | scan::release_bit), uint8_t(scan::left_ctrl | scan::release_bit)},
    6,
    true,
    0,
    0};

// ---- Modifiers held while their key is read ---------------------------------
// The modifier breaks of the stroke last delivered, held back (main thread
// only, like the controller's queue).
uint8_t held_codes[3];
int held_count = 0;
bool (*program_keys_waiting)() = nullptr;

bool program_holds_keys() { return program_keys_waiting && program_keys_waiting(); }

// Lets the held modifiers go: before the next stroke, or once the program
// has read the key they came with (its bytes went through IRQ 1 and the
// program's FIFO is empty). Returns whether it did.
bool let_go_of_modifiers(bool next_stroke_follows) {
    if (held_count == 0) return false;
    if (!next_stroke_follows && (kbd_controller_pending() || program_holds_keys())) return false;
    kbd_controller_push(held_codes, held_count);
    held_count = 0;
    return true;
}

// A stroke to the controller, its modifier breaks held back.
void push_holding_modifiers(const KeyStroke& k) {
    let_go_of_modifiers(true);
    int held = k.held <= k.count && k.held <= 3 ? k.held : 0;
    kbd_controller_push(k.codes, k.count - held);
    for (int i = 0; i < held; ++i) held_codes[i] = k.codes[k.count - held + i];
    held_count = held;
}

// Wakes the main thread's key wait (written from the reader and from the
// SIGINT handler); tells the reader that the ring has room; stops it.
int key_ready_fd = -1, room_fd = -1, stop_fd = -1;

int64_t monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void signal_fd(int fd) {
    uint64_t one = 1;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
}
void drain_fd(int fd) {
    uint64_t n;
    (void)!read(fd, &n, sizeof n);
}

// ---- The breaks: the controller's urgent input -----------------------------
bool break_waiting() { return !host_breaks.empty() || signal_breaks.load() > 0; }

// The controller takes a break only inside delivery.
void take_break() {
    HostStroke k;
    if (host_breaks.pop(k)) {
        kbd_controller_push(k.key.codes, k.key.count);
    } else if (signal_breaks.load() > 0) {
        signal_breaks.fetch_sub(1);
        kbd_controller_push(ctrl_break.codes, ctrl_break.count);
    }
}

void attach_source() { kbd_controller_attach(KbdUrgentInput{break_waiting, take_break}); }

bool on_main_thread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

// ---- A break in piped input, in its place ----------------------------------
// It leaves the host keys for the breaks once it is their first stroke, the
// stroke before it has gone through IRQ 1 and the program has taken every
// code (a break empties the FIFO: a key not yet taken would be lost).
enum class QueuedBreak { none, released, behind_keys, waiting_for_program };

QueuedBreak release_break() {
    if (queued_breaks.load() == 0) return QueuedBreak::none;
    pthread_mutex_lock(&producer_lock);
    HostStroke k;
    QueuedBreak state = QueuedBreak::behind_keys;
    if (queued_breaks.load() == 0) {
        state = QueuedBreak::none;
    } else if (host_keys.peek(k) && k.key.break_key) {
        state = QueuedBreak::waiting_for_program;
        if (!in_flight.load() && !(program_keys_waiting && program_keys_waiting())) {
            host_keys.pop(k);
            queued_breaks.fetch_sub(1);
            host_breaks.push(k);
            state = QueuedBreak::released;
        }
    }
    pthread_mutex_unlock(&producer_lock);
    return state;
}

// ---- Ctrl+C at the terminal: the key while the system waits, else the break --
// A Ctrl+C waits among the host keys, in its place, as the Ctrl+C key. A key
// wait (one that blocks: a timeout other than 0) takes it as it takes any
// key; a poll does not. One that has waited ctrl_c_grace_ms untaken, counted
// from its arrival or from the last key the system took, whichever is later,
// becomes the break (with every Ctrl+C still waiting): the system runs
// instead of reading keys. Taking and becoming the break both happen under
// producer_lock, so a Ctrl+C is exactly one of the two.
constexpr int ctrl_c_grace_ms = 250;
std::atomic<int> ctrl_c_waiting{0};     // undecided Ctrl+C among the host keys
std::atomic<int64_t> last_take_ms{0};  // when the system last took a host key

// Holds back the asynchronous signals (see devices/irq.h) on the calling thread.
void block_async(sigset_t* old) {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, irq_async_signal());
    sigaddset(&s, SIGINT);
    pthread_sigmask(SIG_BLOCK, &s, old);
}

// ---- The reader thread ---------------------------------------------------------
// A lone ESC is Escape after this much silence: long enough for the rest of
// an escape sequence that a terminal or a network splits, short enough to
// feel immediate.
constexpr int escape_timeout_ms = 100;
// While a break of piped input waits for the program to take the keys
// before it, the reader looks this often: the program takes a delivered key
// within microseconds of its delivery.
constexpr int break_check_ms = 1;

int reader_fd = -1;
bool reader_stream_mode = false;
bool reader_running = false;
pthread_t reader_thread;
void (*before_end_hook)() = nullptr;
struct sigaction previous_sigint;

void request_break_delivery() {
    signal_fd(key_ready_fd);
    irq_request_async();
}

// The Ctrl+C whose time is up become the break. Returns the milliseconds
// until the next one's time is up (-1: none waits).
int decide_ctrl_c() {
    if (ctrl_c_waiting.load() == 0) return -1;
    int64_t now = monotonic_ms(), next = -1;
    bool becomes_break = false;
    pthread_mutex_lock(&producer_lock);
    int64_t taken = last_take_ms.load();
    host_keys.each([&](HostStroke& k) {
        if (!k.ctrl_c || k.dropped) return;
        int64_t due = (k.arrived_ms > taken ? k.arrived_ms : taken) + ctrl_c_grace_ms;
        if (due <= now) becomes_break = true;
        else if (next < 0 || due - now < next) next = due - now;
    });
    if (becomes_break) {
        host_keys.each([](HostStroke& k) {
            if (k.ctrl_c) k.dropped = true;
        });
        ctrl_c_waiting.store(0);
        next = -1;
        host_breaks.push(HostStroke{ctrl_break, 0, false, false, 0});
    }
    pthread_mutex_unlock(&producer_lock);
    if (becomes_break) request_break_delivery();
    return int(next);
}

// The reader's wait for fd (its input, or room_fd while the ring is full;
// -1 for none) or the stop, up to timeout_ms (-1: no limit), looking after
// a queued break meanwhile: released, it goes off at once; while it waits
// for the program the reader looks again every break_check_ms; while keys
// are before it, at each key the main thread takes. ready tells whether fd
// became readable; false when the reader is to stop.
bool reader_wait(int fd, int timeout_ms, bool& ready) {
    ready = false;
    QueuedBreak b = release_break();
    if (b == QueuedBreak::released) {
        request_break_delivery();
        return true;
    }
    int timeout = timeout_ms;
    if (b == QueuedBreak::waiting_for_program && (timeout < 0 || timeout > break_check_ms))
        timeout = break_check_ms;
    int ctrl_c_due = decide_ctrl_c();
    if (ctrl_c_due >= 0 && (timeout < 0 || timeout > ctrl_c_due)) timeout = ctrl_c_due;
    pollfd p[3] = {{stop_fd, POLLIN, 0}, {fd, POLLIN, 0}, {room_fd, POLLIN, 0}};
    bool watch_room = b == QueuedBreak::behind_keys && fd != room_fd;
    int count = watch_room ? 3 : 2;
    if (poll(p, nfds_t(count), timeout) <= 0) return true;  // time, or a signal
    if (p[0].revents) return false;
    if (watch_room && p[2].revents) drain_fd(room_fd);
    ready = fd >= 0 && p[1].revents;
    return true;
}

class HostSink : public KeyStrokeSink {
public:
    void stroke(const KeyStroke& k) override {
        HostStroke s{k, 0, false, false, 0};
        // The break key at the terminal is Ctrl-C, 0x03: it waits as the
        // Ctrl+C key (see decide_ctrl_c).
        if (k.break_key && !reader_stream_mode) s = HostStroke{ctrl_c_stroke(), 0, true, false, monotonic_ms()};
        if (reader_stream_mode) s.long_line = lines.count(k);
        for (;;) {
            pthread_mutex_lock(&producer_lock);
            bool queued = host_keys.push(s);
            if (queued && s.key.break_key) queued_breaks.fetch_add(1);
            if (queued && s.ctrl_c) ctrl_c_waiting.fetch_add(1);
            pthread_mutex_unlock(&producer_lock);
            if (queued) break;
            bool room;
            if (!reader_wait(room_fd, -1, room)) return;
            if (room) drain_fd(room_fd);
        }
        signal_fd(key_ready_fd);
    }
    PipedLines lines;
};

// The end of piped input: a last line without its line feed is entered.
void end_piped_input(ScanCodeTranslator& translator, HostSink& sink) {
    translator.flush(sink);
    if (reader_stream_mode && sink.lines.open()) translator.feed('\r', sink);
}

void* reader_main(void*) {
    ScanCodeTranslator translator;
    HostSink sink;
    uint8_t buffer[512];
    int64_t escape_deadline = 0;
    for (;;) {
        int timeout = -1;
        if (translator.pending()) {
            int64_t left = escape_deadline - monotonic_ms();
            timeout = left > 0 ? int(left) : 0;
        }
        bool ready;
        if (!reader_wait(reader_fd, timeout, ready)) return nullptr;
        if (!ready) {
            if (translator.pending() && monotonic_ms() >= escape_deadline) translator.flush(sink);
            continue;
        }
        ssize_t n = read(reader_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // end of input, or a terminal that went away
        for (ssize_t i = 0; i < n; ++i) translator.feed(buffer[i], sink);
        escape_deadline = monotonic_ms() + escape_timeout_ms;
    }
    end_piped_input(translator, sink);
    input_ended.store(true);
    signal_fd(key_ready_fd);
    // Breaks still queued go off in their place: someone has to look.
    bool unused;
    while ((queued_breaks.load() > 0 || ctrl_c_waiting.load() > 0) && reader_wait(-1, -1, unused)) {
    }
    return nullptr;
}

void on_sigint(int) {
    int saved_errno = errno;
    signal_breaks.fetch_add(1);
    signal_fd(key_ready_fd);
    irq_request_async();
    errno = saved_errno;
}

void install_sigint() {
    struct sigaction sa{};
    sa.sa_handler = on_sigint;
    sa.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, irq_async_signal());
    sigaction(SIGINT, &sa, &previous_sigint);
}

void open_event_fds() {
    if (key_ready_fd < 0) key_ready_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (room_fd < 0) room_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd < 0) stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

[[noreturn]] void end_of_input() {
    if (before_end_hook) before_end_hook();
    host_exit(normal_end_status());
}

// The stroke that makes a piped line too long is being typed: the note
// follows what the program wrote before it.
void note_long_line(uint32_t line) {
    console_flush();
    char note[long_line_note_max];
    screen_write(2, note, size_t(long_line_note(line, note)));
}

// Moves the next host key to the controller when it has nothing waiting;
// false when there is no key. A break waits for release_break; a Ctrl+C
// for a key wait.
bool feed_controller(bool key_wait) {
    if (kbd_controller_pending()) return true;
    HostStroke k;
    pthread_mutex_lock(&producer_lock);
    bool room = false;
    while (host_keys.peek(k) && k.dropped) room = host_keys.pop(k);
    bool got = host_keys.peek(k) && !k.key.break_key && (key_wait || !k.ctrl_c) && host_keys.pop(k);
    if (got) {
        in_flight.store(true);
        last_take_ms.store(monotonic_ms());
        if (k.ctrl_c) ctrl_c_waiting.fetch_sub(1);
    }
    pthread_mutex_unlock(&producer_lock);
    if (got || room) signal_fd(room_fd);
    if (!got) return false;
    if (k.long_line) note_long_line(k.long_line);
    push_holding_modifiers(k.key);
    return true;
}

}  // namespace

void kbd_inject_scan_codes(const uint8_t* codes, int count) {
    attach_source();
    if (!on_main_thread()) {
        pthread_mutex_lock(&producer_lock);
        for (int i = 0; i < count; i += KeyStroke::max_codes) {
            HostStroke k{};
            k.key.count = uint8_t(count - i < KeyStroke::max_codes ? count - i : KeyStroke::max_codes);
            for (int j = 0; j < k.key.count; ++j) k.key.codes[j] = codes[i + j];
            host_keys.push(k);
        }
        pthread_mutex_unlock(&producer_lock);
        signal_fd(key_ready_fd);
        return;
    }
    sigset_t old;
    block_async(&old);
    let_go_of_modifiers(true);
    kbd_controller_push(codes, count);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    irq_service();
}

void kbd_host_start(bool stream_mode) { kbd_host_start_fd(0, stream_mode); }

void kbd_host_start_fd(int fd, bool stream_mode) {
    if (reader_running || !on_main_thread()) return;
    attach_source();
    open_event_fds();
    irq_start_async();
    input_ended.store(false);
    reader_fd = fd;
    reader_stream_mode = stream_mode;
    install_sigint();
    // The reader inherits a mask without the asynchronous signals, so they
    // reach the main thread.
    sigset_t old;
    block_async(&old);
    reader_running = pthread_create(&reader_thread, nullptr, reader_main, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void kbd_host_stop() {
    if (!reader_running) return;
    signal_fd(stop_fd);
    pthread_join(reader_thread, nullptr);
    reader_running = false;
    drain_fd(stop_fd);
    drain_fd(key_ready_fd);
    sigaction(SIGINT, &previous_sigint, nullptr);
    host_keys.clear();
    host_breaks.clear();
    signal_breaks.store(0);
    queued_breaks.store(0);
    ctrl_c_waiting.store(0);
    last_take_ms.store(0);
    in_flight.store(false);
    input_ended.store(false);
    // The modifiers of the key last given go now: no later key wait of
    // this reader would let them go. (They, like the controller's queue,
    // are the main thread's.)
    if (!on_main_thread()) return;
    sigset_t old;
    block_async(&old);
    let_go_of_modifiers(true);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    irq_service();
}

static bool wait_input(int timeout_ms, bool may_end) {
    attach_source();
    if (!on_main_thread() || !irq_enabled()) return false;
    int64_t deadline = monotonic_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    // No asynchronous delivery leaves this function in the middle: the
    // asynchronous signal is held back but in the sleep, where it is held
    // for the wait (it only wakes the sleep, and one sent from outside still
    // ends the process); a break that comes meanwhile is delivered here,
    // synchronously. SIGINT may interrupt the sleep too. (Plain locals only:
    // a handler runs from here.)
    sigset_t caller_mask, wait_mask;
    block_async(&caller_mask);
    wait_mask = caller_mask;
    sigdelset(&wait_mask, irq_async_signal());
    sigdelset(&wait_mask, SIGINT);
    irq_hold_for_wait(true);
    bool delivered = false;
    bool key_wait = timeout_ms != 0;  // a poll is no key wait: see decide_ctrl_c
    for (;;) {
        // The program waits: what it was given it has taken, so a break
        // next in piped input goes off here, in its place, and the
        // modifiers of the key it read are let go.
        release_break();
        if (let_go_of_modifiers(false)) irq_service();
        uint32_t before = kbd_bytes_delivered();
        bool waiting = feed_controller(key_wait);
        irq_service();
        if (!kbd_controller_pending()) in_flight.store(false);
        if (kbd_bytes_delivered() != before) {
            // Read at once (no program asks for its keys): let go at once.
            if (let_go_of_modifiers(false)) irq_service();
            delivered = true;
            break;
        }
        if (may_end && !waiting && input_ended.load() && host_keys.empty()) end_of_input();
        // No host reader and nothing queued: no key can ever come, so an
        // endless wait is the end of input (a system run without a console,
        // as the tests run it).
        if (may_end && !waiting && key_ready_fd < 0 && timeout_ms < 0) end_of_input();
        int64_t left = deadline - monotonic_ms();
        if (timeout_ms >= 0 && left <= 0) break;
        timespec ts{time_t(left / 1000), long(left % 1000) * 1000000L};
        pollfd p{key_ready_fd, POLLIN, 0};
        // Without a host reader only time passes (and signals).
        ppoll(key_ready_fd >= 0 ? &p : nullptr, key_ready_fd >= 0 ? 1 : 0,
              timeout_ms < 0 ? nullptr : &ts, &wait_mask);
        if (key_ready_fd >= 0) drain_fd(key_ready_fd);
    }
    irq_hold_for_wait(false);
    pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
    return delivered;
}

bool kbd_wait_input(int timeout_ms) { return wait_input(timeout_ms, true); }

bool kbd_wait_input_no_end(int timeout_ms) { return wait_input(timeout_ms < 0 ? 0 : timeout_ms, false); }

void kbd_set_before_end_hook(void (*hook)()) { before_end_hook = hook; }

void kbd_set_program_keys_query(bool (*keys_waiting)()) { program_keys_waiting = keys_waiting; }

}  // namespace kalvo::platform
