// The editor on screen for the tests that type at it: a booted system over
// a drive of its own (EditorFixture), the status-line dialogs, buffer 1
// loaded with a text, the editor entered, and keys typed through the
// keyboard controller and the driver into the main loop.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard_driver.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_session.h"
#include "editor/file_load.h"
#include "editor/text_lines.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/editor_keys.h"

namespace kalvo::testing {

inline std::string text_of_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

class EditorScreenFixture : public EditorFixture {
public:
    using EditorFixture::EditorFixture;

    void SetUp() override {
        // A system booted by an earlier test left its driver installed.
        keyboard_remove();
        EditorFixture::SetUp();
        editor::install_default_dialogs();
    }
    void TearDown() override {
        leave();
        key_fifo_clear();
        keyboard_remove();
        EditorFixture::TearDown();
    }

    // Buffer 1 holds the lines as T.FTH; the editor is entered on it.
    void open(const std::vector<std::string>& lines) {
        leave();
        put("T.FTH", text_of_lines(lines));
        ASSERT_EQ(editor::load_file("T", false), editor::LoadResult::loaded);
        enter();
    }
    void enter() {
        editor::editor_enter();
        entered = true;
    }
    void leave() {
        if (entered) editor::editor_leave();
        entered = false;
    }

    // Types the keys, a few at a time, each batch taken by the main loop
    // (a prompt among them reads the keys after it).
    void press(const std::string& keys) {
        std::vector<Bytes> all = strokes(keys);
        for (size_t i = 0; i < all.size(); i += 16) {
            Bytes batch;
            for (size_t j = i; j < all.size() && j < i + 16; ++j) batch.insert(batch.end(), all[j].begin(), all[j].end());
            inject(batch);
            uint16_t code;
            while (editor::editor_exit_code() == 0 && key_take(code)) editor::editor_key(code);
        }
    }

    // The current buffer's text with the line buffer stored, end mark left out.
    static std::string text() {
        editor::store_line();
        std::string t = text_of(editor::editor_state.current);
        return t.substr(0, t.size() - 1);
    }

    bool entered = false;
};

}  // namespace kalvo::testing
