/*
 * Prints hexadecimal numbers and padded text to the console, each followed by at least one blank.
 */
#include "tools/listing_text.h"

#include <cstring>

#include "console/console_output.h"
#include "console/number_words.h"

namespace kalvo {

void print_hex8_blank(uint32_t value) { print_hex_blank(value, 8); }

void print_hex_blank(uint32_t value, int digits) {
    print_hex_digits(value, digits);
    console_emit(' ');
}

void print_padded(const char* text, int width) {
    int length = int(std::strlen(text));
    console_type(text);
    // With width 8, a 3-letter text gets 5 blanks and an 8-letter one gets 1.
    console_spaces(length < width ? width - length : 1);
}

}  // namespace kalvo
