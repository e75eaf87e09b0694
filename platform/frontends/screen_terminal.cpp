#include "platform/frontends/screen_terminal.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>

#include "platform/bios/video_bios.h"
#include "platform/frontends/cp437.h"
#include "platform/frontends/graphics_preview.h"
#include "platform/frontends/screen_render.h"
#include "platform/frontends/screen_window.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

// Direct writes to the text memory show within this time.
constexpr int poll_interval_ms = 20;
// After a wake, output that follows at once joins the same frame.
constexpr long gather_ns = 2'000'000;
// Giving the terminal back waits this long at most for a frame in progress.
constexpr int give_back_waits = 50;
constexpr long give_back_wait_ns = 2'000'000;

int term_in = 0, term_out = 1;
termios saved_mode;
bool have_saved_mode = false;
bool started = false;
pthread_t drawer;
int wake_pipe[2] = {-1, -1};

std::atomic<bool> wake_pending{false};
std::atomic<bool> bell_pending{false};
std::atomic<bool> stopping{false};  // no more output from the drawer
std::atomic<bool> drawing{false};   // the drawer is inside a frame
std::atomic<bool> given_back{false};

TerminalShadow shadow;
PreviewShadow preview;
std::atomic<bool> window_on_graphics{false};
bool window_tried = false;
TerminalOutput output;

void pause_ns(long ns) {
    timespec t{0, ns};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

// The terminal's size, asked afresh for every frame (a resize also wakes
// the drawer); 0 x 0 when the output is no terminal.
winsize terminal_size() {
    winsize ws{};
    if (ioctl(term_out, TIOCGWINSZ, &ws) < 0) ws = winsize{};
    return ws;
}

void draw_frame() {
    VideoView v = video_displayed_view();
    winsize ws = terminal_size();
    // The frame's bytes inside one synchronized update; a frame that
    // changes nothing writes nothing at all.
    int begin_at = output.length;
    output.put(terminal_frame_begin);
    unsigned long long frame_start = output.total;
    if (!v.geometry.text && window_on_graphics.load() && !window_tried) {
        // The first graphics mode opens the window once; without one the
        // preview stays the only view.
        window_tried = true;
        const char* why = nullptr;
        if (window_display_available()) (void)window_start(&why);
    }
    if (!v.geometry.text && preview_graphics(preview, output, ws.ws_col, ws.ws_row)) {
        shadow = TerminalShadow{};  // the text page is drawn afresh when it comes back
    } else if (v.cells) {
        preview.valid = false;
        ScreenFrame f{v.cells,          v.geometry.cols,  v.geometry.rows, v.cursor.x,
                      v.cursor.y,       v.cursor_visible, v.cursor_block,  ws.ws_col,
                      ws.ws_row};
        render_frame(f, shadow, output);
    }
    if (bell_pending.exchange(false)) output.put('\a');
    if (output.total == frame_start && output.length == begin_at + int(sizeof terminal_frame_begin - 1))
        output.length = begin_at;
    else
        output.put(terminal_frame_end);
    output.flush();
}

void* drawer_loop(void*) {
    pollfd wake{wake_pipe[0], POLLIN, 0};
    while (!stopping.load()) {
        if (poll(&wake, 1, poll_interval_ms) > 0) {
            char drain[64];
            while (read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
            pause_ns(gather_ns);
        }
        wake_pending.store(false);
        drawing.store(true);
        if (!stopping.load()) draw_frame();
        drawing.store(false);
    }
    return nullptr;
}

// The rows of the displayed page down to the cursor's, without trailing
// blanks, and no empty rows at the end.
void write_last_screen() {
    VideoView v = video_displayed_view();
    if (!v.cells) return;
    int cols = v.geometry.cols < TerminalShadow::max_cols ? v.geometry.cols
                                                          : TerminalShadow::max_cols;
    int last = v.cursor.y < v.geometry.rows ? v.cursor.y : v.geometry.rows - 1;
    auto used = [&](int row) {
        int n = cols;
        while (n > 0 && (uint8_t(v.cells[row * v.geometry.cols + n - 1]) & 0xDF) == 0) --n;
        return n;  // blanks and NULs (0x20 and 0x00) both show as blank
    };
    while (last >= 0 && used(last) == 0) --last;
    char line[TerminalShadow::max_cols * cp437_utf8_max + 2];
    for (int row = 0; row <= last; ++row) {
        int n = cp437_cells_to_utf8(v.cells + row * v.geometry.cols, used(row), line);
        line[n++] = '\r';
        line[n++] = '\n';
        screen_write(term_out, line, size_t(n));
    }
}

void set_raw_mode() {
    if (tcgetattr(term_in, &saved_mode) < 0) return;  // not a terminal: output only
    have_saved_mode = true;
    termios raw = saved_mode;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(term_in, TCSANOW, &raw);
}

// A resized terminal is redrawn at once. On whichever thread takes it;
// async-signal-safe.
void on_resize(int) {
    int saved_errno = errno;
    char wake = 1;
    (void)!write(wake_pipe[1], &wake, 1);
    errno = saved_errno;
}

void install_resize_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_resize;
    // The alternate stack: generated code's return stacks cannot take the
    // frame. Restarted calls: the system's own reads and writes go on.
    sa.sa_flags = SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
}

}  // namespace

bool terminal_start(int in_fd, int out_fd) {
    if (started) return true;
    term_in = in_fd;
    term_out = out_fd;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) < 0) return false;
    set_raw_mode();
    screen_write(term_out, terminal_enter_sequence, sizeof terminal_enter_sequence - 1);
    output.fd = out_fd;
    output.cancel = &stopping;
    // The drawer takes no signals: the system's asynchronous signals (keys,
    // timer) must reach the system's own thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    int failed = pthread_create(&drawer, nullptr, drawer_loop, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    started = true;
    if (failed) {
        terminal_give_back();
        started = false;
        return false;
    }
    install_resize_handler();
    return true;
}

void terminal_stop() {
    if (!started || given_back.load()) return;
    stopping.store(true);
    char wake = 1;
    (void)!write(wake_pipe[1], &wake, 1);
    pthread_join(drawer, nullptr);
    terminal_give_back();
}

void terminal_give_back() {
    if (!started || given_back.exchange(true)) return;
    stopping.store(true);
    for (int i = 0; i < give_back_waits && drawing.load(); ++i) pause_ns(give_back_wait_ns);
    screen_write(term_out, terminal_leave_sequence, sizeof terminal_leave_sequence - 1);
    write_last_screen();
    if (have_saved_mode) tcsetattr(term_in, TCSANOW, &saved_mode);
}

void terminal_open_window_on_graphics(bool open) { window_on_graphics.store(open); }

void terminal_wake() {
    if (!started || wake_pending.exchange(true)) return;
    char wake = 1;
    (void)!write(wake_pipe[1], &wake, 1);
}

void terminal_text(uint8_t ch) {
    if (ch == 0x07) bell_pending.store(true);
}

}  // namespace kalvo::platform
