#include "platform/process/host_exit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace kalvo::platform {
namespace {
// Eight is plenty: the terminal front end, the keyboard reader, the tick.
constexpr int max_restores = 8;
RestoreFn restores[max_restores];
std::atomic<int> restore_count{0};
std::atomic<bool> restored{false};
}  // namespace

std::atomic<bool> error_reported{false};
std::atomic<bool> errors_decide{true};

void note_error_reported() { error_reported.store(true); }
bool error_was_reported() { return error_reported.load(); }

void errors_decide_status(bool decide) { errors_decide.store(decide); }
int normal_end_status() { return errors_decide.load() && error_reported.load() ? 1 : 0; }

void register_restore(RestoreFn fn) {
    int n = restore_count.load();
    if (n < max_restores) {
        restores[n] = fn;
        restore_count.store(n + 1);
    }
}

void run_restores() {
    if (restored.exchange(true)) return;
    // Newest first, as the services were started in dependency order.
    for (int i = restore_count.load() - 1; i >= 0; --i) restores[i]();
}

void host_exit(int status) {
    run_restores();
    _exit(status);
}

void host_exit_by_signal(int sig) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    run_restores();
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(sig, &dflt, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);  // pending until unblocked: then the default action ends the process
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + sig);  // not reached
}

}  // namespace kalvo::platform
