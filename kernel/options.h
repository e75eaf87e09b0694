// The command-line options, read from the program segment prefix's command
// tail at start-up.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr int option_value_size = 132;  // the value buffer, NUL included

// Finds "/x" anywhere in the tail, else "-x", and copies the text after the
// letter up to the next blank into value (NUL-terminated). False when the
// option is absent.
bool find_option(char letter, char (&value)[option_value_size]);

// 1 to 5 decimal digits and nothing else; false for anything else.
bool read_decimal_option(const char* value, uint32_t& number);

struct StartupSettings {
    uint32_t memory_size = 0xFFFFFFFF;  // -1: all free high memory
    uint32_t editor_size = 262144;
    uint32_t scrap_size = 16384;
    uint32_t trace_size = 8192;
    bool optimise = false;  // -O: the optimising tier
};

// Reads -? and the sized options, and -O, which turns the optimising tier
// on and is not in the help text; the runtime edition reads only -? and -m
// (an application keeps the code it was saved with, optimised or not).
// -? or an invalid value prints the help text and ends the program.
void read_options(StartupSettings& settings);

// The help text, through the BIOS teletype.
void print_help_text();

}  // namespace kalvo
