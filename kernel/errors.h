// Errors: every failure raises a numbered error through one routine that
// never returns: it reports the error, puts the system back into a
// consistent state and restarts quit on a fresh system stack. C++ code that
// can reach it keeps only trivially destructible locals and allocates
// nothing.
//
// Raisers name errors as the development edition numbers them
// (kernel/error_numbers.h). The failing position (the parameter stack and
// the calls shown in the report) is where generated code last left the
// Forth registers: the stub of the running C++ word body saved them.
#pragma once
#include <cstdint>

#include "kernel/error_numbers.h"

namespace kalvo {

// What a raiser asks for. The number is this edition's.
struct ErrorRequest {
    int number;
    const char* text;  // null when none
    uint32_t line;     // 0 when none
    bool user;         // "error: the text is the message
};

// Where the failing code stood: its parameter- and return-stack pointers.
struct FailingPosition {
    uint32_t psp;
    uint32_t rsp;
};

// The routine that reports an error, resets the system and restarts quit;
// it never returns. The top of the system installs it at start-up; until
// then an error ends the program with status 1.
using ErrorRoutine = void (*)(const ErrorRequest& request, FailingPosition at);
void set_error_routine(ErrorRoutine routine);

[[noreturn]] void raise_error(int number);                         // no text, no line
[[noreturn]] void raise_error_text(int number, const char* text);  // names a token, a word, a file
[[noreturn]] void raise_error_line(int number, const char* text, uint32_t line);  // text may be null
[[noreturn]] void raise_user_error(const char* text);              // "error: text is the message

// Entered from the exception entry, on thread 0's system stack: processor
// exception n (0..15) becomes error n + 2.
[[noreturn]] void on_processor_exception();

// "error ( str -- ): a user error whose message is the string.
void word_quote_error();

}  // namespace kalvo
