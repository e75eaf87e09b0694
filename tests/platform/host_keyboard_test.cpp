#include "platform/frontends/host_keyboard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "keyboard_irq_fixture.h"
#include "platform/devices/io_ports.h"
#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/frontends/piped_lines.h"
#include "platform/process/host_exit.h"

namespace kalvo::platform {
namespace {

using namespace kalvo::testing;

class HostKeyboard : public KeyboardIrq {};

// ---- The host input reader, on a pipe -------------------------------------------

struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) read_end = fds[0], write_end = fds[1];
    }
    ~Pipe() {
        close_write();
        if (read_end >= 0) close(read_end);
    }
    void write_all(const std::string& s) const { ASSERT_EQ(write(write_end, s.data(), s.size()), ssize_t(s.size())); }
    void close_write() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
};

constexpr int generous_ms = 5000;  // a bound for the reader thread, not a timing

TEST_F(HostKeyboard, HostKeysAreDeliveredOneKeyPerWait) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    p.write_all("aB");
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1E, 0x9E, 0x2A, 0x30, 0xB0, 0xAA}));
    EXPECT_FALSE(kbd_wait_input(0));
}

TEST_F(HostKeyboard, APipedScriptIsNotPouredIntoTheFifo) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    p.write_all(std::string(40, 'x'));
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes.size(), 2u) << "one key, not forty";
}

TEST_F(HostKeyboard, EscapeAloneBecomesEscapeAfterSilence) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    p.write_all("\x1B");  // nothing follows: the reader flushes it
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x01, 0x81}));
}

TEST_F(HostKeyboard, BreakDuringAKeyWaitIsDeliveredThere) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    // Held back outside the wait, the asynchronous path cannot take the break
    // before the wait begins (on a loaded machine the reader may be first).
    sigset_t async_signal, before;
    sigemptyset(&async_signal);
    sigaddset(&async_signal, irq_async_signal());
    pthread_sigmask(SIG_BLOCK, &async_signal, &before);
    kill(getpid(), SIGINT);
    bool delivered = kbd_wait_input(generous_ms);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(delivered);
    // The whole stroke at once: Ctrl, E0 46, E0 C6, Ctrl released.
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
}

// Generated code stand-in: a loop that gives up after 2^32 turns.
//   0: mov ecx, -1      5: dec ecx      6: jnz 5      8: xor eax, eax; ret
//  11: mov eax, 42; ret                 (where the break sends it)
const uint8_t spin_code[] = {0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0x49, 0x75, 0xFD, 0x31,
                             0xC0, 0xC3, 0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
constexpr uint32_t loop_first = 5, loop_end = 8, break_exit = 11;
uint32_t spin_address = 0;
std::atomic<int> redirected{0};  // set inside the signal handler

void redirect_out_of_spin(IrqContext& ctx) {
    (void)port_in(kbd_data_port, 1);
    uint32_t at = ctx.eip() - spin_address;
    if (ctx.asynchronous() && at >= loop_first && at < loop_end && ctx.esp() != 0 &&
        ctx.redirect(spin_address + break_exit))
        redirected.store(1);
    port_out(pic_command, eoi, 1);
}

TEST_F(HostKeyboard, BreakInterruptsRunningCodeAndCanRedirectIt) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    std::memcpy(page, spin_code, sizeof spin_code);
    spin_address = uint32_t(uintptr_t(page));
    redirected.store(0);
    irq_set_handler(irq_keyboard, redirect_out_of_spin);
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    // Breaks keep coming until one finds the main thread in the loop.
    std::thread typist([&] {
        for (int i = 0; i < 1000 && !redirected.load(); ++i) {
            p.write_all("\x03");
            usleep(5000);
        }
    });
    int result = reinterpret_cast<int (*)()>(page)();
    typist.join();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(redirected.load());
    munmap(page, 4096);
}

TEST_F(HostKeyboard, SigintIsTheBreakKey) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    kill(getpid(), SIGINT);
    // Asynchronous normally; a wait picks it up should the signal be late.
    for (int i = 0; i < 100 && async_bytes < 6; ++i) kbd_wait_input(50);
    EXPECT_EQ(async_bytes + int(seen.bytes.size()), 6);
}

TEST_F(HostKeyboard, InjectionFromAnotherThreadWaitsForTheKeyWait) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    std::thread other([] {
        const uint8_t codes[] = {0x12, 0x92};
        kbd_inject_scan_codes(codes, 2);
    });
    other.join();
    EXPECT_TRUE(seen.bytes.empty());
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x12, 0x92}));
}

// ---- A break in piped input goes off in its place ----------------------------------

std::atomic<bool> program_holds_keys{false};
bool holds_keys() { return program_holds_keys.load(); }

class PipedBreak : public HostKeyboard {
protected:
    void SetUp() override {
        HostKeyboard::SetUp();
        program_holds_keys.store(false);
        kbd_set_program_keys_query(holds_keys);
    }
    void TearDown() override {
        HostKeyboard::TearDown();
        kbd_set_program_keys_query(nullptr);
    }
    // The break's six bytes, however they came; waits for them up to a
    // generous bound, delivering with key waits only when allowed.
    bool break_arrives(bool by_key_waits) {
        for (int i = 0; i < 1000; ++i) {
            if (async_bytes.load() + break_bytes_seen() >= 6) return true;
            if (by_key_waits) kbd_wait_input(5);
            else usleep(5000);
        }
        return false;
    }
    int break_bytes_seen() const {
        return first_break_byte < seen.bytes.size() ? int(seen.bytes.size() - first_break_byte) : 0;
    }
    // Nothing of the break within a while (the reader looks every ms).
    void expect_no_break_for_a_while() {
        usleep(30000);
        EXPECT_EQ(async_bytes.load(), 0);
    }
    size_t first_break_byte = ~size_t(0);
};

TEST_F(PipedBreak, WaitsUntilEveryKeyBeforeItIsTyped) {
    Pipe p;
    kbd_host_start_fd(p.read_end, true);
    p.write_all("ab\x03" "c");
    expect_no_break_for_a_while();  // a and b are still to be typed
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
    expect_no_break_for_a_while();  // b still is
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0}));
    // Then at once: no key wait needed.
    first_break_byte = seen.bytes.size();
    ASSERT_TRUE(break_arrives(false));
    EXPECT_EQ(async_bytes.load(), 6);
    // The key after it follows.
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(std::vector<uint8_t>(seen.bytes.end() - 2, seen.bytes.end()), (std::vector<uint8_t>{0x2E, 0xAE}));
}

TEST_F(PipedBreak, WaitsUntilTheProgramHasTakenTheKeysBeforeIt) {
    Pipe p;
    kbd_host_start_fd(p.read_end, true);
    p.write_all("a\x03");
    program_holds_keys.store(true);  // the program has not read 'a' yet
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    expect_no_break_for_a_while();
    first_break_byte = seen.bytes.size();
    program_holds_keys.store(false);
    ASSERT_TRUE(break_arrives(false));
    EXPECT_EQ(async_bytes.load(), 6);
}

TEST_F(PipedBreak, GoesOffInTheKeyWaitThatComesFirst) {
    Pipe p;
    kbd_host_start_fd(p.read_end, true);
    // Held back outside the wait, the asynchronous path cannot be first.
    sigset_t async_signal, before;
    sigemptyset(&async_signal);
    sigaddset(&async_signal, irq_async_signal());
    pthread_sigmask(SIG_BLOCK, &async_signal, &before);
    p.write_all("\x03");
    first_break_byte = 0;
    bool arrived = break_arrives(true);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
}

TEST_F(PipedBreak, AtTheTerminalTheBreakKeyGoesAheadOfTheKeysTypedBefore) {
    Pipe p;
    kbd_host_start_fd(p.read_end, false);
    p.write_all("ab\x03");
    first_break_byte = 0;
    ASSERT_TRUE(break_arrives(false));
    EXPECT_TRUE(seen.bytes.empty()) << "no key was waited for";
}

// ---- At the terminal: modifiers held while their key is read, Ctrl-C -----------------

using Bytes = std::vector<uint8_t>;

// The same fixture: the program keys query tells whether the program has read
// what it was given.
class TerminalHostKeys : public PipedBreak {
protected:
    void start(Pipe& p) {
        kbd_host_start_fd(p.read_end, false);
        program_holds_keys.store(true);
    }
    // One key wait that delivers, the program then holding the key.
    void deliver() {
        program_holds_keys.store(true);
        ASSERT_TRUE(kbd_wait_input(generous_ms));
    }
    // A key wait after the program has read its key: nothing else comes.
    void read_and_poll() {
        program_holds_keys.store(false);
        EXPECT_FALSE(kbd_wait_input(0));
    }
};

TEST_F(TerminalHostKeys, AModifierStaysDownUntilTheProgramHasReadItsKey) {
    struct Case {
        const char* what;
        const char* typed;
        Bytes press, release;
    } cases[] = {
        {"Shift+Down", "\x1B[1;2B", {0x2A, 0xE0, 0x50, 0xE0, 0xD0}, {0xAA}},
        {"Ctrl+Shift+Home", "\x1B[1;6H", {0x2A, 0x1D, 0xE0, 0x47, 0xE0, 0xC7}, {0x9D, 0xAA}},
        {"Alt+F1", "\x1B[1;3P", {0x38, 0x3B, 0xBB}, {0xB8}},
        {"an upper-case letter", "A", {0x2A, 0x1E, 0x9E}, {0xAA}},
        {"no modifier", "a", {0x1E, 0x9E}, {}},
    };
    for (const Case& c : cases) {
        seen = Seen{};
        Pipe p;
        start(p);
        p.write_all(c.typed);
        deliver();
        EXPECT_EQ(seen.bytes, c.press) << c.what;
        // Polls and waits while the program still holds the key change nothing.
        EXPECT_FALSE(kbd_wait_input(0)) << c.what;
        EXPECT_EQ(seen.bytes, c.press) << c.what;
        read_and_poll();
        Bytes all = c.press;
        all.insert(all.end(), c.release.begin(), c.release.end());
        EXPECT_EQ(seen.bytes, all) << c.what;
        kbd_host_stop();
    }
}

TEST_F(TerminalHostKeys, AHeldModifierGoesJustBeforeTheNextKey) {
    Pipe p;
    start(p);
    p.write_all("\x1B[1;2B\x1B[1;2Bx");
    deliver();
    EXPECT_EQ(seen.bytes, (Bytes{0x2A, 0xE0, 0x50, 0xE0, 0xD0}));
    // The next stroke while the program still holds the first key: the
    // release goes first, so each key carries its own Shift.
    deliver();
    EXPECT_EQ(seen.bytes, (Bytes{0x2A, 0xE0, 0x50, 0xE0, 0xD0, 0xAA, 0x2A, 0xE0, 0x50, 0xE0, 0xD0}));
    deliver();
    EXPECT_EQ(std::vector<uint8_t>(seen.bytes.end() - 3, seen.bytes.end()), (Bytes{0xAA, 0x2D, 0xAD}));
}

TEST_F(TerminalHostKeys, InjectedScanCodesLetAHeldModifierGoFirst) {
    Pipe p;
    start(p);
    p.write_all("A");
    deliver();
    inject({0x12, 0x92});
    EXPECT_EQ(seen.bytes, (Bytes{0x2A, 0x1E, 0x9E, 0xAA, 0x12, 0x92}));
}

// A key already delivered keeps its modifier releases: stopping the reader
// forgets the keys still to come, not the Shift of the key it gave.
TEST_F(TerminalHostKeys, StoppingTheReaderLetsAHeldModifierGo) {
    Pipe p;
    start(p);
    p.write_all("A");
    deliver();
    kbd_host_stop();
    EXPECT_EQ(seen.bytes, (Bytes{0x2A, 0x1E, 0x9E, 0xAA}));
    inject({0x1E, 0x9E});
    EXPECT_EQ(seen.bytes, (Bytes{0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E})) << "the next a is no A";
}

TEST_F(TerminalHostKeys, CtrlCDuringAKeyWaitIsTheCtrlCKey) {
    Pipe p;
    start(p);
    p.write_all("\x03");
    deliver();
    EXPECT_EQ(seen.bytes, (Bytes{0x1D, 0x2E, 0xAE}));
    read_and_poll();
    EXPECT_EQ(seen.bytes, (Bytes{0x1D, 0x2E, 0xAE, 0x9D}));
    // Long after, no break follows: it was a key.
    usleep(400000);
    EXPECT_EQ(async_bytes.load(), 0);
}

TEST_F(TerminalHostKeys, CtrlCTypedAheadOfKeyWaitsIsAKeyInItsPlace) {
    Pipe p;
    start(p);
    p.write_all("ab\x03" "c");
    for (int i = 0; i < 4; ++i) deliver();
    // a, b, Ctrl+C with its Ctrl let go before c.
    EXPECT_EQ(seen.bytes, (Bytes{0x1E, 0x9E, 0x30, 0xB0, 0x1D, 0x2E, 0xAE, 0x9D, 0x2E, 0xAE}));
    usleep(400000);
    EXPECT_EQ(async_bytes.load(), 0);
}

TEST_F(TerminalHostKeys, CtrlCWhileTheProgramOnlyPollsBecomesTheBreak) {
    Pipe p;
    start(p);
    p.write_all("\x03");
    first_break_byte = 0;
    // `?key` in a loop: polls never take a Ctrl+C.
    bool arrived = false;
    for (int i = 0; i < 1000 && !arrived; ++i) {
        kbd_wait_input(0);
        usleep(5000);
        arrived = async_bytes.load() + break_bytes_seen() >= 6;
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(async_bytes.load() + int(seen.bytes.size()), 6) << "the break alone, no Ctrl+C key";
    // Nothing of it is left for a key wait.
    program_holds_keys.store(false);
    EXPECT_FALSE(kbd_wait_input(50));
}

TEST_F(TerminalHostKeys, CtrlCAfterTheLastKeyTakenBecomesOneBreakForAll) {
    Pipe p;
    start(p);
    p.write_all("a");
    deliver();
    // The program runs: it takes no more keys. Ctrl-C pressed three times,
    // a key typed after them.
    p.write_all("\x03\x03\x03" "b");
    first_break_byte = seen.bytes.size();
    ASSERT_TRUE(break_arrives(false));
    usleep(400000);
    EXPECT_EQ(async_bytes.load() + break_bytes_seen(), 6) << "one break";
    // The key typed after them is still there, the Ctrl+C are not.
    program_holds_keys.store(false);
    ASSERT_TRUE(kbd_wait_input(generous_ms));
    EXPECT_EQ(std::vector<uint8_t>(seen.bytes.end() - 2, seen.bytes.end()), (Bytes{0x30, 0xB0}));
    EXPECT_FALSE(kbd_wait_input(50));
}

TEST_F(TerminalHostKeys, PipedInputKeepsCtrlCTheBreakEvenInAKeyWait) {
    Pipe p;
    kbd_host_start_fd(p.read_end, true);
    p.write_all("\x03");
    first_break_byte = 0;
    ASSERT_TRUE(break_arrives(true));
    EXPECT_EQ(async_bytes.load() + break_bytes_seen(), 6);
    EXPECT_EQ(std::count(seen.bytes.begin(), seen.bytes.end(), uint8_t(0x2E)), 0) << "no C key";
}

// ---- The end of input ends the program ----------------------------------------------

void ack_only(IrqContext&) { port_out(pic_command, eoi, 1); }
void say_end() { std::fputs("before-end hook ran\n", stderr); }

[[noreturn]] void type_script_and_wait(bool with_error) {
    irq_set_handler(irq_keyboard, ack_only);
    kbd_set_before_end_hook(say_end);
    if (with_error) note_error_reported();
    int fds[2];
    if (pipe(fds) != 0) _exit(9);
    if (write(fds[1], "x\r\n", 3) != 3) _exit(9);
    close(fds[1]);
    kbd_host_start_fd(fds[0], true);
    for (int keys = 0; keys < 10; ++keys) kbd_wait_input(generous_ms);
    _exit(8);  // the program should have ended before
}

TEST_F(HostKeyboard, StreamEndsWithStatusZeroAfterTheLastKey) {
    EXPECT_EXIT(type_script_and_wait(false), ::testing::ExitedWithCode(0), "before-end hook ran");
}

TEST_F(HostKeyboard, StreamEndsWithStatusOneAfterAnError) {
    EXPECT_EXIT(type_script_and_wait(true), ::testing::ExitedWithCode(1), "before-end hook ran");
}

// Types input into a reader (stream or terminal mode) and waits for keys
// until the end of input ends the child; the hook then prints on standard
// error every byte delivered, as "1E 9E ...".
std::vector<uint8_t> delivered;
void print_delivered() {
    std::string text = "delivered:";
    for (uint8_t b : delivered) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    std::fprintf(stderr, "%s.\n", text.c_str());
}
void record_delivered(IrqContext&) {
    delivered.push_back(uint8_t(port_in(kbd_data_port, 1)));
    port_out(pic_command, eoi, 1);
}

[[noreturn]] void type_until_the_end(const std::string& input, bool stream_mode) {
    irq_set_handler(irq_keyboard, record_delivered);
    kbd_set_before_end_hook(print_delivered);
    int fds[2];
    if (pipe(fds) != 0) _exit(9);
    if (write(fds[1], input.data(), input.size()) != ssize_t(input.size())) _exit(9);
    close(fds[1]);
    kbd_host_start_fd(fds[0], stream_mode);
    for (int keys = 0; keys < 1000; ++keys) kbd_wait_input(generous_ms);
    _exit(8);  // the program should have ended before
}

TEST_F(HostKeyboard, TheLastPipedLineIsEnteredWithoutItsLineFeed) {
    EXPECT_EXIT(type_until_the_end("x\ny", true), ::testing::ExitedWithCode(0),
                "delivered: 2D AD 1C 9C 15 95 1C 9C\\.");
}

TEST_F(HostKeyboard, APipedScriptEndingWithALineFeedGetsNoExtraEnter) {
    EXPECT_EXIT(type_until_the_end("x\r\n", true), ::testing::ExitedWithCode(0), "delivered: 2D AD 1C 9C\\.");
}

TEST_F(HostKeyboard, TheTerminalEndsAtTheEndOfItsInputWithStatusZero) {
    EXPECT_EXIT(
        {
            note_error_reported();
            errors_decide_status(false);
            type_until_the_end("x", false);
        },
        ::testing::ExitedWithCode(0), "delivered: 2D AD\\.");
}

TEST_F(HostKeyboard, ALongPipedLineIsReportedWithItsNumberWhenTyped) {
    std::string fits(line_editor_max, 'a'), too_long(line_editor_max + 1, 'b');
    // Line 1 has exactly the maximum; line 3 one more; the note comes after
    // the keys of lines 1 and 2, before the extra character.
    EXPECT_EXIT(type_until_the_end(fits + "\n\n" + too_long + "\n" + too_long, true),
                ::testing::ExitedWithCode(0),
                "^kalvo: input line 3 is longer than 255 characters; the line editor keeps the "
                "first 255\n"
                "kalvo: input line 4 is longer than 255 characters; the line editor keeps the "
                "first 255\n"
                "delivered: ");
}

}  // namespace
}  // namespace kalvo::platform
