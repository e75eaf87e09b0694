// What the buffer layer asks the user and tells the screen. The dialogs are
// those of the status line (status_line_prompts.h) unless something else is
// installed; the display notices do nothing until the editor's screen
// installs its own, so that the buffers work the same with no editor shown.
#pragma once
#include <cstdint>

namespace kalvo::editor {

struct EditorDialogs {
    // Shows a message of the editor's table (or "Error # " and the code) and
    // waits for Escape.
    void (*show_message)(uint32_t code);
    // Y or y: true; N, n or Escape: false.
    bool (*ask_yes_no)(const char* question);
    // Reads at most max characters (letters upper-cased) into out, which
    // takes max + 1 bytes; false when escaped.
    bool (*read_input)(const char* prompt, uint32_t max, char* out);
};

struct EditorDisplay {
    void (*size_changed)();        // the current buffer's size
    void (*line_count_changed)();  // its line count, during a load
    void (*file_name_changed)();   // its short name
    void (*modified_changed)();    // its modified flag
    // After "Buffer memory full.": the current line and the status line
    // are drawn again.
    void (*memory_full)();
    // The window shows buffer k (the current one after a load, a selection
    // or an abort; another one while save-all asks for its name).
    void (*show_buffer)(int k);
    // A file was loaded into the current buffer from the prompt: the word
    // references of that file are out of date.
    void (*file_reloaded)();
};

extern EditorDialogs dialogs;
extern EditorDisplay display;

// The status-line dialogs and the silent display.
void install_default_dialogs();

}  // namespace kalvo::editor
