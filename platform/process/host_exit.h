// Leaving the process. Every platform service that changes host state (the
// terminal mode, timers) registers a restore routine here; the routines run on
// every way out: a normal exit, a fatal signal, a crash outside generated code.
#pragma once

namespace kalvo::platform {

// A restore routine must be async-signal-safe: it may run inside a handler.
using RestoreFn = void (*)();
void register_restore(RestoreFn fn);

// Runs the restore routines once. A later call on another thread, while
// they run, waits until they are done (for a bounded time), so that a second
// way out does not end the process in their middle; otherwise it does nothing.
void run_restores();

// Runs the restore routines with every signal held back, as below, then ends
// the process with the status.
[[noreturn]] void host_exit(int status);

// For a handler of a signal whose default action ends the process: runs the
// restore routines with every signal held back (so that another ending signal
// cannot cut them short), then dies of sig by its default action, so that
// the exit status names the signal. Async-signal-safe.
[[noreturn]] void host_exit_by_signal(int sig);

// The error routine notes each report here.
void note_error_reported();
bool error_was_reported();

// The status of a normal end (bye, the end of input). A script piped into
// the stream front end fails when it reported an error: 1, else 0 (the
// rule by default). A session at the terminal reports its errors to the
// user, who saw them: it ends with 0 (errors_decide_status(false)).
void errors_decide_status(bool decide);
int normal_end_status();

}  // namespace kalvo::platform
