/*
 * Shows the rendered picture in an SDL window and passes the window's key events on as scan codes,
 * on a thread of its own. window_start loads SDL at run time, starts the thread and waits on
 * start_state until the window has opened or failed. window_main then takes events, renders,
 * presents and pauses until stop_asked is set. The window, renderer and texture belong to that
 * thread, which also destroys them; window_stop sets the flag and joins.
 */
#include "platform/frontends/screen_window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/frontends/console_font.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/frontends/screen_picture.h"
#include "platform/frontends/window_keys.h"

namespace kalvo::platform {
namespace {

// With 25 frames between refreshes, an unchanged picture is presented again about every 25 x 20 =
// 500 ms.
constexpr int frame_interval_ms = 20;
// The picture is shown again now and then even when it has not changed: a
// frame presented while the display was still taking a new window size can
// be lost, and nothing else would show it again.
constexpr int frames_between_refreshes = 25;

// The SDL functions the window uses, taken from the library at run time.
struct Sdl {
    // load_sdl takes a non-null handle to mean that the pointers below are all set.
    void* library;
    // These signatures must match the library's own: dlsym returns an untyped address, so the
    // compiler cannot check them.
    int (*Init)(Uint32);
    void (*Quit)();
    const char* (*GetError)();
    SDL_Window* (*CreateWindow)(const char*, int, int, int, int, Uint32);
    void (*SetWindowSize)(SDL_Window*, int, int);
    void (*SetWindowTitle)(SDL_Window*, const char*);
    void (*DestroyWindow)(SDL_Window*);
    SDL_Renderer* (*CreateRenderer)(SDL_Window*, int, Uint32);
    void (*DestroyRenderer)(SDL_Renderer*);
    SDL_Texture* (*CreateTexture)(SDL_Renderer*, Uint32, int, int, int);
    void (*DestroyTexture)(SDL_Texture*);
    int (*UpdateTexture)(SDL_Texture*, const SDL_Rect*, const void*, int);
    int (*RenderCopy)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
    void (*RenderPresent)(SDL_Renderer*);
    int (*PollEvent)(SDL_Event*);
};
Sdl sdl{};

template <class F>
bool take(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(sdl.library, name));
    return f != nullptr;
}

bool load_sdl() {
    if (sdl.library) return true;
    sdl.library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl.library) return false;
    bool ok = take(sdl.Init, "SDL_Init") && take(sdl.Quit, "SDL_Quit") && take(sdl.GetError, "SDL_GetError") &&
              take(sdl.CreateWindow, "SDL_CreateWindow") && take(sdl.SetWindowSize, "SDL_SetWindowSize") &&
              take(sdl.SetWindowTitle, "SDL_SetWindowTitle") && take(sdl.DestroyWindow, "SDL_DestroyWindow") &&
              take(sdl.CreateRenderer, "SDL_CreateRenderer") && take(sdl.DestroyRenderer, "SDL_DestroyRenderer") &&
              take(sdl.CreateTexture, "SDL_CreateTexture") && take(sdl.DestroyTexture, "SDL_DestroyTexture") &&
              take(sdl.UpdateTexture, "SDL_UpdateTexture") && take(sdl.RenderCopy, "SDL_RenderCopy") &&
              take(sdl.RenderPresent, "SDL_RenderPresent") && take(sdl.PollEvent, "SDL_PollEvent");
    // Clearing the handle matters: a later call would otherwise return true at once with some
    // pointers still null.
    if (!ok) {
        dlclose(sdl.library);
        sdl.library = nullptr;
    }
    return ok;
}

pthread_t window_thread;
// running is set only once the window has opened; stop_asked is looked at once per frame.
std::atomic<bool> running{false}, stop_asked{false};
// The thread's start: 1 opened, -1 failed (why holds the reason).
std::atomic<int> start_state{0};
// Written before start_state becomes -1 and read after that value is seen, so the plain pointer
// needs no lock.
const char* start_failure = nullptr;

// picture takes the current rendering, shown keeps the one last sent to the texture. Each is 1056
// x 600 x 3 = 1,900,800 bytes, large for a thread's stack.
uint8_t picture[frame_max_bytes], shown[frame_max_bytes];

// 320x200 opens as 640x400, while 640x480 keeps its size.
int scale_for(int width, int height) { return width < 400 && height <= 400 ? 2 : 1; }

void pause_ms(int ms) {
    timespec t{0, long(ms) * 1000000L};
    // nanosleep leaves the remaining time in t, so an interrupted pause resumes. Keep ms below
    // 1000: a full second in the nanosecond field is rejected, and the loop would never end.
    while (nanosleep(&t, &t) < 0) {
    }
}

void deliver_key(const SDL_KeyboardEvent& k) {
    // Repeated key-down events pass, so a held key goes on sending its code.
    if (k.repeat && k.type == SDL_KEYUP) return;
    uint16_t code = window_scan_code(k.keysym.scancode);
    if (!code) return;
    uint8_t bytes[2];
    int n = window_key_bytes(code, k.type == SDL_KEYDOWN, bytes);
    kbd_inject_scan_codes(bytes, n);
}

void* window_main(void*) {
    // SDL wants events polled on the thread that set up video, so initialisation, window and loop
    // all stay on this one.
    if (sdl.Init(SDL_INIT_VIDEO) != 0) {
        start_failure = "SDL cannot reach the display";
        start_state.store(-1);
        return nullptr;
    }
    SDL_Window* window = sdl.CreateWindow("KALVO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400, 0);
    SDL_Renderer* renderer = window ? sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    // A null renderer covers both failures, as none is created without a window.
    if (!renderer) {
        start_failure = "no window could be opened";
        if (window) sdl.DestroyWindow(window);
        sdl.Quit();
        start_state.store(-1);
        return nullptr;
    }
    start_state.store(1);
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    FrameInfo last{};
    int frames_unshown = 0;
    while (!stop_asked.load()) {
        SDL_Event e;
        bool exposed = false;
        // Drains the queue before rendering. Any window event forces a present, even of an
        // unchanged picture.
        while (sdl.PollEvent(&e)) {
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) deliver_key(e.key);
            if (e.type == SDL_WINDOWEVENT) exposed = true;
        }
        FrameInfo f = render_picture(picture);
        // When the page cannot be shown the window keeps its last picture, but keys are still
        // taken.
        if (f.width > 0) {
            size_t bytes = size_t(f.width) * size_t(f.height) * 3;
            // The size starts at 0 x 0, so the first picture counts as resized and creates the
            // texture.
            bool resized = f.width != width || f.height != height;
            if (resized) {
                if (texture) sdl.DestroyTexture(texture);
                texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width,
                                            f.height);
                width = f.width, height = f.height;
                int scale = scale_for(width, height);
                sdl.SetWindowSize(window, width * scale, height * scale);
            }
            if (f.mode != last.mode || f.graphics != last.graphics || resized) {
                char title[48] = "KALVO ";
                // Writes behind the six characters of the prefix; 6 + 40 stays within the 48
                // bytes.
                describe_mode(f, title + 6, 40);
                sdl.SetWindowTitle(window, title);
                last = f;
            }
            // A new texture must be filled whatever shown holds, since its bytes belong to the old
            // size.
            bool changed = resized || std::memcmp(picture, shown, bytes) != 0;
            if (texture && changed) {
                std::memcpy(shown, picture, bytes);
                // The last argument is the length of a row in bytes, three per pixel without
                // padding.
                sdl.UpdateTexture(texture, nullptr, picture, f.width * 3);
            }
            // The counter advances only when nothing changed and no window event came, because ||
            // stops at the first true term.
            if (texture && (changed || exposed || ++frames_unshown >= frames_between_refreshes)) {
                sdl.RenderCopy(renderer, texture, nullptr, nullptr);
                sdl.RenderPresent(renderer);
                frames_unshown = 0;
            }
        }
        pause_ms(frame_interval_ms);
    }
    // Reverse order of creation: the texture belongs to the renderer, the renderer to the window.
    if (texture) sdl.DestroyTexture(texture);
    sdl.DestroyRenderer(renderer);
    sdl.DestroyWindow(window);
    sdl.Quit();
    return nullptr;
}

}  // namespace

bool window_display_available() {
    // A variable that is set but empty counts as no display.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool window_running() { return running.load(); }

bool window_start(const char** why) {
    if (running.load()) return true;
    if (!window_display_available()) {
        *why = "no display (DISPLAY is not set)";
        return false;
    }
    if (!load_sdl()) {
        *why = "SDL2 (libSDL2-2.0.so.0) is not installed";
        return false;
    }
    // Loaded before the thread that renders text through the fonts exists.
    console_fonts_load();
    // Clears the -1 of an earlier failed start, which the wait below would take for this one's
    // result.
    start_state.store(0);
    // The window's thread takes no signals: they are the system's.
    sigset_t all, before;
    // A new thread inherits its creator's mask, so signals are blocked around the creation and
    // restored right after.
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    int failed = pthread_create(&window_thread, nullptr, window_main, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (failed) {
        *why = "no thread for the window";
        return false;
    }
    while (start_state.load() == 0) pause_ms(1);
    if (start_state.load() < 0) {
        // The failed thread ends by itself; joining releases it before a later attempt reuses
        // window_thread.
        pthread_join(window_thread, nullptr);
        *why = start_failure;
        return false;
    }
    running.store(true);
    return true;
}

void window_stop() {
    // The exchange lets one caller through, as a thread may be joined only once.
    if (!running.exchange(false)) return;
    stop_asked.store(true);
    pthread_join(window_thread, nullptr);
}

}  // namespace kalvo::platform
