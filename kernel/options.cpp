/*
 * Scans the command tail for single-letter options and turns their values into start-up settings.
 * read_options looks for the help option first; read_size then finds each size, checks it as a
 * decimal number and stores it in bytes. An invalid number ends the program, while an absent
 * option leaves the default in place.
 */
#include "kernel/options.h"

#include <initializer_list>

#include "kernel/program_exit.h"
#include "platform/process/process.h"

namespace kalvo {

bool find_option(char letter, char (&value)[option_value_size]) {
    int length = platform::command_tail_length();
    const char* tail = platform::command_tail_text();
    // The tail counts the blank after the program name: below 3 characters
    // there is no room for an option.
    if (length < 3) return false;
    // The whole tail is searched for one lead before the other: with "-m500 /m900" the value found
    // is 900.
    for (char lead : {'/', '-'}) {
        for (int i = 0; i + 1 < length; ++i) {
            if (tail[i] != lead || tail[i + 1] != letter) continue;
            int n = 0;
            for (int k = i + 2; k < length && tail[k] != ' ' && n < option_value_size - 1; ++k)
                value[n++] = tail[k];
            value[n] = 0;
            return true;
        }
    }
    return false;
}

bool read_decimal_option(const char* value, uint32_t& number) {
    int length = 0;
    while (value[length]) ++length;
    // Five digits keep the arithmetic in range: even 99999 kilobytes times 1024 is 102398976, well
    // within 32 bits.
    if (length < 1 || length > 5) return false;
    // From the last digit backwards, with place values 1 .. 10000.
    uint32_t place = 1, result = 0;
    for (int i = length - 1; i >= 0; --i, place *= 10) {
        if (value[i] < '0' || value[i] > '9') return false;
        result += uint32_t(value[i] - '0') * place;
    }
    number = result;
    return true;
}

namespace {

[[noreturn]] void help_and_end() {
    print_help_text();
    leave_program(0);
}

void read_size(char letter, uint32_t& setting) {
    char value[option_value_size];
    if (!find_option(letter, value)) return;
    uint32_t kilobytes;
    // An option without a value, such as a bare -m, gives an empty string and ends here too.
    if (!read_decimal_option(value, kilobytes)) help_and_end();
    setting = kilobytes * 1024;
}

}  // namespace

void read_options(StartupSettings& settings) {
    char value[option_value_size];
    if (find_option('?', value)) help_and_end();
    read_size('m', settings.memory_size);
#if !KALVO_RUNTIME_EDITION
    settings.optimise = find_option('O', value);
    read_size('e', settings.editor_size);
    read_size('s', settings.scrap_size);
    read_size('t', settings.trace_size);
#endif
}

}  // namespace kalvo
