#include "platform/frontends/screen_stream.h"

#include <atomic>

#include "platform/frontends/cp437.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

// A line of the widest screen fits; longer lines go out in pieces.
constexpr int buffer_size = 512;
char buffer[buffer_size];
std::atomic<int> buffered{0};
int out_fd = 1;

bool quiet = false;
ConsoleOutput output_kind = ConsoleOutput::program;
bool at_line_start = true;   // the last byte written was a line feed, or none was
bool report_opening = false; // a report has written nothing yet

void append(const char* bytes, int n) {
    if (buffered.load() + n > buffer_size) stream_flush();
    int at = buffered.load();
    for (int i = 0; i < n; ++i) buffer[at + i] = bytes[i];
    buffered.store(at + n);
    at_line_start = bytes[n - 1] == '\n';
}

// Quiet: whether the byte stays out of the stream.
bool left_out(uint8_t ch) {
    if (output_kind == ConsoleOutput::interaction) return true;
    if (output_kind != ConsoleOutput::report || !report_opening) return false;
    if (ch == 0x0D || ch == 0x07) return false;  // not text: the stream drops them anyway
    report_opening = false;
    return ch == 0x0A && at_line_start;
}

}  // namespace

void stream_set_quiet(bool on) { quiet = on; }

void stream_output_is(ConsoleOutput kind) {
    if (quiet && output_kind == ConsoleOutput::report && kind != ConsoleOutput::report &&
        !at_line_start) {
        append("\n", 1);
        stream_flush();
    }
    if (kind == ConsoleOutput::report && output_kind != ConsoleOutput::report)
        report_opening = true;
    output_kind = kind;
}

void stream_attach(int fd) {
    stream_flush();
    out_fd = fd;
}

void stream_flush() {
    // When the reader has gone the text is lost; the program goes on.
    screen_write(out_fd, buffer, size_t(buffered.exchange(0)));
}

void stream_put(uint8_t ch) {
    if (quiet && left_out(ch)) return;
    char bytes[cp437_utf8_max];
    int n;
    switch (ch) {
        case 0x07:
        case 0x0D:
            return;
        case 0x08:
        case 0x0A:
            bytes[0] = char(ch);
            n = 1;
            break;
        default:
            n = cp437_to_utf8(ch, bytes);
    }
    append(bytes, n);
    if (ch == 0x0A) stream_flush();
}

}  // namespace kalvo::platform
