// The window front end under a virtual X server: a program draws, the
// window is captured, and its pixels equal the PNG dump of the same
// screen. Skipped, with the reason, where Xvfb, Xlib or SDL is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/frontends/png_file.h"
#include "platform/frontends/window_keys.h"
#include "tests/support/run_program.h"

#include <SDL2/SDL_scancode.h>

#if KALVO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if KALVO_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
#endif

namespace {

using namespace std::chrono_literals;

TEST(WindowFrontEnd, WithoutADisplayANoteAndTheStreamGoesOn) {
    kalvo::testing::ProgramRun run = kalvo::testing::run_program(
        KALVO_BIN, {}, {"KALVO_FRONTEND=window", "DISPLAY=", "WAYLAND_DISPLAY=", "KALVO_STREAM=quiet"}, "1 2 + .\r");
    EXPECT_EQ(run.errors, "kalvo: no window: no display (DISPLAY is not set); the screen shows in the terminal\n");
    EXPECT_EQ(run.output, "3");
    EXPECT_EQ(run.status, 0);
}

// The window's keys as the PC keyboard's set-1 bytes.
TEST(WindowFrontEnd, KeysBecomeScanCodes) {
    struct Case {
        int sdl;
        bool pressed;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {SDL_SCANCODE_A, true, {0x1E}},           {SDL_SCANCODE_A, false, {0x9E}},
        {SDL_SCANCODE_RETURN, true, {0x1C}},      {SDL_SCANCODE_ESCAPE, true, {0x01}},
        {SDL_SCANCODE_F12, true, {0x58}},         {SDL_SCANCODE_LSHIFT, false, {0xAA}},
        {SDL_SCANCODE_KP_ENTER, true, {0xE0, 0x1C}}, {SDL_SCANCODE_RCTRL, false, {0xE0, 0x9D}},
        {SDL_SCANCODE_LEFT, true, {0xE0, 0x4B}},  {SDL_SCANCODE_DELETE, false, {0xE0, 0xD3}},
        {SDL_SCANCODE_KP_7, true, {0x47}},        {SDL_SCANCODE_GRAVE, true, {0x29}},
    };
    for (const Case& c : cases) {
        uint8_t out[2];
        int n = kalvo::platform::window_key_bytes(kalvo::platform::window_scan_code(c.sdl), c.pressed, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << "SDL scancode " << c.sdl;
    }
    EXPECT_EQ(kalvo::platform::window_scan_code(SDL_SCANCODE_AUDIOPLAY), 0) << "keys the PC has not";
}

#if KALVO_HAVE_X11

// An Xvfb of our own: it picks a free display number itself and tells it
// through a pipe, so that tests running side by side never share a server.
class VirtualDisplay {
public:
    bool start(std::string& why) {
        why = "Xvfb cannot start (is the xvfb package installed? scripts/setup installs it)";
        // A window that goes away between two requests is no reason to end
        // the test process, which Xlib's own handler would do.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // Room for the widest window (132-column text, 1056 wide) at
            // the place of a first one centred: captures need it on screen.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1)
            number += c;
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop();
            return false;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
        for (int i = 0; i < 200 && !display_; ++i) {
            display_ = XOpenDisplay(name_.c_str());
            if (!display_) std::this_thread::sleep_for(50ms);
        }
        if (!display_) stop();
        return display_ != nullptr;
    }
    void stop() {
        if (display_) XCloseDisplay(display_), display_ = nullptr;
        if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0), pid_ = -1;
    }
    ~VirtualDisplay() { stop(); }

    // The first mapped top-level window of that size, or 0.
    Window find(int width, int height) {
        Window root = DefaultRootWindow(display_), parent, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
                a.width == width && a.height == height)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    Display* display() const { return display_; }

    // The first mapped top-level window of that size, captured as RGB.
    std::vector<uint8_t> capture(int width, int height) {
        Window root = DefaultRootWindow(display_), parent, *children = nullptr;
        unsigned count = 0;
        std::vector<uint8_t> rgb;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return rgb;
        for (unsigned i = 0; i < count && rgb.empty(); ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable ||
                a.width != width || a.height != height)
                continue;
            XImage* image = XGetImage(display_, children[i], 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
            if (!image) continue;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    unsigned long p = XGetPixel(image, x, y);
                    rgb.push_back(uint8_t((p & image->red_mask) >> 16));
                    rgb.push_back(uint8_t((p & image->green_mask) >> 8));
                    rgb.push_back(uint8_t(p & image->blue_mask));
                }
            XDestroyImage(image);
        }
        if (children) XFree(children);
        return rgb;
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

// KALVO with a window on the display, its standard input a pipe of ours,
// so that it stays until the capture is done.
struct WindowedKalvo {
    pid_t pid = -1;
    int input = -1, errors = -1, output = -1;

    void start(const std::string& display, const std::string& dump) {
        int in[2], err[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(err), 0);
        ASSERT_EQ(pipe(out), 0);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(err[1], 2);
            dup2(out[1], 1);
            close(in[1]);
            close(err[0]);
            close(out[0]);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("KALVO_FRONTEND", "window", 1);
            setenv("KALVO_SCREEN_DUMP", dump.c_str(), 1);
            setenv("KALVO_STREAM", "quiet", 1);
            execl(KALVO_BIN, KALVO_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(err[1]);
        close(out[1]);
        input = in[1];
        errors = err[0];
        output = out[0];
    }
    void type(const std::string& s) { ASSERT_EQ(write(input, s.data(), s.size()), ssize_t(s.size())); }
    // Ends the program (the end of its input, so that nothing more is
    // echoed on the screen) and returns what it said on standard error.
    std::string finish() {
        close(input);
        int status;
        waitpid(pid, &status, 0);
        std::string said;
        char buf[4096];
        for (ssize_t n; (n = read(errors, buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
        close(errors);
        for (ssize_t n; (n = read(output, buf, sizeof buf)) > 0;) printed.append(buf, size_t(n));
        close(output);
        return said;
    }
    std::string printed;
};

// Runs the program with a window, waits until the window shows a pixel of
// the colour wanted at (x, y), and compares the whole window with the PNG
// dump written at the end.
void expect_window_equals_dump(const std::string& program, int width, int height, int x, int y,
                               std::vector<uint8_t> colour) {
    VirtualDisplay display;
    std::string why;
    if (!display.start(why)) GTEST_SKIP() << why;
    char tmpl[] = "/tmp/kalvo-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dump = std::string(tmpl) + "/screen.png";
    WindowedKalvo k;
    k.start(display.name(), dump);
    k.type(program);
    // Generous waits, left as soon as they are met: a loaded machine draws
    // late.
    std::vector<uint8_t> shown;
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(50ms);
        shown = display.capture(width, height);
        size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        if (shown.size() == size_t(width) * height * 3 && std::vector<uint8_t>(&shown[at], &shown[at] + 3) == colour)
            break;
    }
    // The frames after the last change: until two captures agree.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(100ms);
        std::vector<uint8_t> again = display.capture(width, height);
        bool settled = again == shown;
        shown = std::move(again);
        if (settled) break;
    }
    std::string said = k.finish();
    if (said.find("no window") != std::string::npos) GTEST_SKIP() << "the window could not open: " << said;
    ASSERT_EQ(shown.size(), size_t(width) * height * 3) << "no window of that size; the program said: " << said;
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    EXPECT_EQ(std::vector<uint8_t>(&shown[at], &shown[at] + 3), colour) << "the window shows the drawing";
    int w = 0, h = 0;
    std::vector<uint8_t> png = kalvo::platform::png_read_rgb(dump, w, h);
    (void)!system((std::string("rm -rf ") + tmpl).c_str());
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    size_t differing = 0;
    for (size_t i = 0; i < png.size(); ++i) differing += png[i] != shown[i];
    EXPECT_EQ(differing, 0u) << "the window's frame and the PNG dump differ";
}

TEST(WindowFrontEnd, TheWindowShowsWhatThePngDumpHolds) {
    // A red box pixel says that the drawing has reached the window.
    expect_window_equals_dump(
        "graphics 640x480x16 1 clear 0 0 639 479 14 line 100 100 300 200 4 FILLED box 5 400 600 400 12 line\r",
        640, 480, 200, 150, {0xAA, 0, 0});
}

TEST(WindowFrontEnd, TextPagesAreDrawnWithTheConsoleFont) {
    // CP437 DBh, the full block, in yellow on blue at the top left.
    expect_window_equals_dump("screen cls 0 0 gotoXY 1 1 0x1E 219 !xyachar\r", 640, 400, 8 + 3, 16 + 8,
                              {0xFF, 0xFF, 0x55});
}

TEST(WindowFrontEnd, The132ColumnTextModeIsShownWhole) {
    // The full block in the last of the 132 columns.
    expect_window_equals_dump("screen 0x23 SetVideoMode 131 1 0x1E 219 !xyachar\r", 132 * 8, 400, 131 * 8 + 3,
                              16 + 8, {0xFF, 0xFF, 0x55});
}

#if KALVO_HAVE_XTEST
// Keys typed into the window reach the interpreter as the keyboard's.
TEST(WindowFrontEnd, KeysTypedInTheWindowReachTheProgram) {
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << why;
    char tmpl[] = "/tmp/kalvo-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    WindowedKalvo k;
    k.start(x.name(), std::string(tmpl) + "/screen.png");
    Window w = 0;
    for (int i = 0; i < 400 && !w; ++i) {
        std::this_thread::sleep_for(50ms);
        w = x.find(640, 400);
    }
    if (!w) {
        std::string said = k.finish();
        GTEST_SKIP() << "no window: " << said;
    }
    Display* d = x.display();
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(200ms);
    for (const char* key : {"2", "0", "space", "2", "2", "space", "minus", "space", "period", "Return"}) {
        KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XSync(d, False);
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(1500ms);  // the keys' way through a loaded machine
    std::string said = k.finish();
    (void)!system((std::string("rm -rf ") + tmpl).c_str());
    EXPECT_EQ(k.printed, "-2") << "the program said: " << said;
}
#endif

#else

TEST(WindowFrontEnd, TheWindowShowsWhatThePngDumpHolds) {
    GTEST_SKIP() << "built without Xlib for i386 (libx11-dev:i386; scripts/setup installs it)";
}

#endif

}  // namespace
