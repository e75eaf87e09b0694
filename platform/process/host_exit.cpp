#include "platform/process/host_exit.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace kalvo::platform {
namespace {
// Eight is plenty: the terminal front end, the keyboard reader, the tick.
constexpr int max_restores = 8;
RestoreFn restores[max_restores];
std::atomic<int> restore_count{0};
std::atomic<bool> restored{false};
std::atomic<bool> restores_done{false};
std::atomic<pid_t> restoring_thread{0};

// A way out taken on another thread while the restores run lets them
// finish: its own end would cut them short (the terminal left raw). The
// bound keeps a restore that cannot finish (a dump into a stalled FIFO)
// from holding every way out.
constexpr int restore_wait_steps = 2000;
constexpr long restore_wait_step_ns = 1000000;

pid_t this_thread() { return pid_t(syscall(SYS_gettid)); }

void wait_for_restores() {
    for (int i = 0; i < restore_wait_steps && !restores_done.load(); ++i) {
        timespec t{0, restore_wait_step_ns};
        nanosleep(&t, nullptr);
    }
}

void hold_all_signals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}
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
    if (restored.exchange(true)) {
        if (restoring_thread.load() != this_thread()) wait_for_restores();
        return;
    }
    restoring_thread.store(this_thread());
    // Newest first, as the services were started in dependency order.
    for (int i = restore_count.load() - 1; i >= 0; --i) restores[i]();
    restores_done.store(true);
}

void host_exit(int status) {
    // An ending signal that comes meanwhile would end the process in the
    // middle of the restores: it waits, and _exit discards it.
    hold_all_signals();
    run_restores();
    _exit(status);
}

void host_exit_by_signal(int sig) {
    hold_all_signals();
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
