#include "editor/macro_prompt.h"

#include "console/keyboard_driver.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/editor_screen.h"

namespace kalvo::editor {
namespace {

constexpr uint16_t key_escape = 0x1B;
constexpr char prompt[] = "Learn macro, type a letter (A-Z for Alt-.):  (you'll press ^C to stop recording)";
// The cursor waits between the question and the reminder.
constexpr int32_t answer_column = 43;

bool letter(uint16_t code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }

}  // namespace

// Macros are neither recorded nor played back: the prompt takes its letter
// (a..z as A..Z) or Escape and the editor goes on as before; Alt+letter
// keys stay ordinary keys.
void cmd_macro_learn(uint32_t) {
    clear_row(0, screen.status_labels);
    put_text(0, 0, prompt, sizeof prompt - 1, screen.status_labels);
    bios_set_cursor(answer_column, 0);
    for (;;) {
        uint16_t code = key_wait();
        if (code == key_escape || letter(code)) break;
    }
    draw_status_line(editor_state.current);
    place_cursor();
}

}  // namespace kalvo::editor
