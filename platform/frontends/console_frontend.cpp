#include "platform/frontends/console_frontend.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/graphics_text.h"
#include "platform/bios/video_bios.h"
#include "platform/frontends/console_font.h"
#include "platform/frontends/screen_dump.h"
#include "platform/frontends/screen_stream.h"
#include "platform/frontends/screen_terminal.h"
#include "platform/frontends/screen_window.h"
#include "platform/process/host_exit.h"

namespace kalvo::platform {
namespace {

FrontEnd current = FrontEnd::stream;
bool started = false;
std::atomic<bool> stopped{false};

// The signals whose default action ends the process, besides SIGINT (the
// break key), the processor faults (exceptions.cpp) and the real-time ones.
constexpr int ending_signals[] = {SIGHUP,  SIGQUIT,   SIGABRT, SIGTERM, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPIPE,   SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
                                  SIGIO,   SIGSTKFLT, SIGPWR,  SIGSYS};

// The restore routine; async-signal-safe.
void console_restore() {
    if (current == FrontEnd::terminal)
        terminal_give_back();
    else
        stream_flush();
    screen_dump_at_exit();
}

void on_ending_signal(int sig) { host_exit_by_signal(sig); }

// Only where the default action is still in force: an ignored signal ends
// nothing, and one with a handler of its own (the interrupt line's, when
// irq_start_async came first) decides for itself.
void take_if_default(int sig, const struct sigaction& sa) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == SIG_DFL)
        sigaction(sig, &sa, nullptr);
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    // On the alternate stack: generated code's small return stacks cannot
    // take the frame. Everything held until host_exit_by_signal holds it.
    sa.sa_flags = SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    for (int sig : ending_signals) take_if_default(sig, sa);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_if_default(sig, sa);
}

// KALVO_FRONTEND=window: the window, beside the front end that the
// terminal chooses; without a display, a note and that front end alone.
void open_window() {
    const char* why = nullptr;
    if (window_start(&why)) return;
    std::fprintf(stderr, "kalvo: no window: %s; the screen shows in the terminal\n", why);
}

FrontEnd choose() {
    const char* forced = std::getenv("KALVO_FRONTEND");
    if (forced && *forced) {
        if (std::strcmp(forced, "stream") == 0) return FrontEnd::stream;
        if (std::strcmp(forced, "terminal") == 0) return FrontEnd::terminal;
        if (std::strcmp(forced, "window") == 0) open_window();
        else
            std::fputs("kalvo: KALVO_FRONTEND is stream, terminal or window; choosing by the terminal\n",
                       stderr);
    }
    return isatty(0) && isatty(1) ? FrontEnd::terminal : FrontEnd::stream;
}

bool quiet_stream() {
    const char* mode = std::getenv("KALVO_STREAM");
    if (!mode || !*mode) return false;
    if (std::strcmp(mode, "quiet") == 0) return true;
    std::fputs("kalvo: KALVO_STREAM is quiet or unset; the stream shows everything\n", stderr);
    return false;
}

}  // namespace

FrontEnd console_start() {
    if (started) return current;
    started = true;
    screen_dump_arm();
    video_set_glyph_source(console_font_glyph);
    current = choose();
    const char* forced = std::getenv("KALVO_FRONTEND");
    // Chosen by the terminal itself, it opens a window for graphics.
    terminal_open_window_on_graphics(!forced || !*forced);
    if (current == FrontEnd::terminal && terminal_start(0, 1)) {
        video_set_hooks(terminal_text, terminal_wake);
        errors_decide_status(false);
    } else {
        current = FrontEnd::stream;
        stream_attach(1);
        stream_set_quiet(quiet_stream());
        video_set_hooks(stream_put, nullptr);
    }
    register_restore(console_restore);
    install_signal_handlers();
    return current;
}

void console_stop() {
    if (!started || stopped.exchange(true)) return;
    video_set_hooks(nullptr, nullptr);
    window_stop();
    if (current == FrontEnd::terminal)
        terminal_stop();
    else
        stream_flush();
}

FrontEnd console_frontend() { return current; }

void console_output_is(ConsoleOutput kind) {
    if (started && current == FrontEnd::stream) stream_output_is(kind);
}

void console_flush() {
    if (!started) return;
    if (current == FrontEnd::terminal)
        terminal_wake();
    else
        stream_flush();
}

}  // namespace kalvo::platform
