#include "console/line_reader.h"

#include "console/keyboard_driver.h"
#include "platform/bios/video_bios.h"

namespace kalvo {
namespace {

constexpr uint16_t key_enter = 0x0D;
constexpr uint16_t key_backspace = 0x08;
// Printable keys carry their character code; codes from 0x100 are keys
// without a character.
constexpr uint16_t first_printable = 0x20;
constexpr uint16_t last_printable = 0xFF;

void echo(uint8_t ch) { platform::video_teletype(ch); }

// Takes the last echoed character off the screen. The teletype's backspace
// stops at the left edge, so a character that wrapped the echo onto the
// next row is erased at the end of the row above.
void erase_last() {
    uint8_t page = platform::video_active_page();
    platform::CursorPos at = platform::video_cursor(page);
    if (at.x > 0) {
        echo('\b');
        echo(' ');
        echo('\b');
    } else if (at.y > 0) {
        platform::video_set_cursor(page, uint8_t(platform::video_geometry().cols - 1), uint8_t(at.y - 1));
        constexpr int keep_attribute = -1;
        platform::video_write_cells(page, ' ', keep_attribute, 1);
    }
}

}  // namespace

uint32_t read_console_line(char* buffer, uint32_t max_chars) {
    uint32_t length = 0;
    for (;;) {
        uint16_t code = key_wait();
        if (code == key_enter) break;
        if (code == key_backspace) {
            if (length == 0) continue;
            --length;
            erase_last();
        } else if (code >= first_printable && code <= last_printable && length < max_chars) {
            buffer[length++] = char(code);
            echo(uint8_t(code));
        }
    }
    buffer[length] = 0;
    return length;
}

}  // namespace kalvo
