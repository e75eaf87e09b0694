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

}  // namespace

void stream_attach(int fd) {
    stream_flush();
    out_fd = fd;
}

void stream_flush() {
    // When the reader has gone the text is lost; the program goes on.
    screen_write(out_fd, buffer, size_t(buffered.exchange(0)));
}

void stream_put(uint8_t ch) {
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
    if (buffered.load() + n > buffer_size) stream_flush();
    int at = buffered.load();
    for (int i = 0; i < n; ++i) buffer[at + i] = bytes[i];
    buffered.store(at + n);
    if (ch == 0x0A) stream_flush();
}

}  // namespace kalvo::platform
