// The console's front end: how the emulated screen reaches the host.
//
//   terminal  standard input and output are terminals: the displayed page is
//             shown full screen (screen_terminal.h); a graphics mode as a
//             preview, and, unless KALVO_FRONTEND forced the terminal, in a
//             window too when the host has a display;
//   stream    otherwise: teletype and write-string output is written to
//             standard output as text (screen_stream.h).
//
// KALVO_FRONTEND=stream or KALVO_FRONTEND=terminal forces one;
// KALVO_FRONTEND=window opens a window showing the screen (screen_window.h)
// beside the front end the terminal chooses, and falls back to that front
// end alone, with a note on standard error, where no window can be opened;
// KALVO_STREAM=quiet makes the stream quiet: the program's output and its
// error reports without the interaction around them (screen_stream.h).
// KALVO_SCREEN_DUMP=FILE writes the displayed page to FILE at the end
// (screen_dump.h).
//
// Starting the front end also registers its restore routine (terminal given
// back, stream flushed, screen dumped) and, for every signal whose default
// action ends the process (SIGTERM, SIGHUP, SIGALRM, SIGUSR1, the real-time
// signals...), a handler that runs the restore routines and then dies of the
// signal. SIGINT is the break key, the processor faults are the system's
// exceptions (exceptions.h), and a signal ignored at start stays ignored.
#pragma once
#include <cstdint>

namespace kalvo::platform {

enum class FrontEnd { terminal, stream };

// What the system writes from now on: the program's output, the
// interaction with the user (the banner, the prompt, the echo of a typed
// line) or an error report. The interpreter and the error routine say so;
// the quiet stream leaves the interaction out.
enum class ConsoleOutput : uint8_t { program, interaction, report };
void console_output_is(ConsoleOutput kind);

// Chooses and starts the front end; later calls return the one running.
FrontEnd console_start();

// Ends the front end: the terminal is given back, the stream flushed. Runs
// once; the restore routine does the same on every way out.
void console_stop();

FrontEnd console_frontend();

// Makes what the BIOS wrote visible now: called before the program waits
// for input.
void console_flush();

}  // namespace kalvo::platform
