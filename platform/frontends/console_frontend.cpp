#include "platform/frontends/console_frontend.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/video_bios.h"
#include "platform/frontends/screen_dump.h"
#include "platform/frontends/screen_stream.h"
#include "platform/frontends/screen_terminal.h"
#include "platform/process/host_exit.h"

namespace kalvo::platform {
namespace {

FrontEnd current = FrontEnd::stream;
bool started = false;
std::atomic<bool> stopped{false};

// Signals that end the process by default and are nobody else's: the
// processor exceptions and the keys' and timer's signals belong to others.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// The restore routine; async-signal-safe.
void console_restore() {
    if (current == FrontEnd::terminal)
        terminal_give_back();
    else
        stream_flush();
    screen_dump_at_exit();
}

void on_ending_signal(int sig) {
    run_restores();
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(sig, &dflt, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action ends the process
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals) sigaction(sig, &sa, nullptr);
}

FrontEnd choose() {
    const char* forced = std::getenv("KALVO_FRONTEND");
    if (forced && *forced) {
        if (std::strcmp(forced, "stream") == 0) return FrontEnd::stream;
        if (std::strcmp(forced, "terminal") == 0) return FrontEnd::terminal;
        std::fputs("kalvo: KALVO_FRONTEND is stream or terminal; choosing by the terminal\n",
                   stderr);
    }
    return isatty(0) && isatty(1) ? FrontEnd::terminal : FrontEnd::stream;
}

}  // namespace

FrontEnd console_start() {
    if (started) return current;
    started = true;
    screen_dump_arm();
    current = choose();
    if (current == FrontEnd::terminal && terminal_start(0, 1)) {
        video_set_hooks(terminal_text, terminal_wake);
    } else {
        current = FrontEnd::stream;
        stream_attach(1);
        video_set_hooks(stream_put, nullptr);
    }
    register_restore(console_restore);
    install_signal_handlers();
    return current;
}

void console_stop() {
    if (!started || stopped.exchange(true)) return;
    video_set_hooks(nullptr, nullptr);
    if (current == FrontEnd::terminal)
        terminal_stop();
    else
        stream_flush();
}

FrontEnd console_frontend() { return current; }

void console_flush() {
    if (!started) return;
    if (current == FrontEnd::terminal)
        terminal_wake();
    else
        stream_flush();
}

}  // namespace kalvo::platform
