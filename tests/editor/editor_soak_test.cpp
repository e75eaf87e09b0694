// Thousands of random key commands on several buffers in a small buffer
// memory, so that buffers go to their temp files and come back, checked
// after every key against a model of lines kept here: no byte of any
// buffer is ever lost or changed but as the command says.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/file_save.h"
#include "editor/swap_files.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

class EditorSoak : public EditorScreenFixture {
public:
    // Sixteen kilobytes hold only some of the eight texts at once: 80 lines averaging about 30
    // characters plus CR LF come to some 2.5 KB a buffer, about 20 KB together, so going round the
    // buffers has to push others out.
    EditorSoak() : EditorScreenFixture(16) {}
};

constexpr uint32_t last_col = 79;

// Lines are kept without CR LF, and there is always at least one, since no command removes the
// last line. line and column count from 0, and column may lie past the line's end.
struct ModelBuffer {
    std::vector<std::string> lines;
    uint32_t line = 0, column = 0;
    // The selected lines, from the first up to, not including, the end.
    int selection_start = -1;
    uint32_t selection_end = 0;
};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Model {
    std::vector<ModelBuffer> buffers;
    int current = 0;
    bool insert = true;
    std::vector<std::string> scrap;

    ModelBuffer& b() { return buffers[size_t(current)]; }
    std::string& line() { return b().lines[b().line]; }
    void end() { b().column = std::min<uint32_t>(uint32_t(trimmed(line()).size()), last_col); }

    // Puts c at the cursor, or returns false when the line refuses it. Padding with blanks to 132
    // first lets the cursor stand past the text: x typed at column 4 of "ab" gives "ab  x".
    bool type(char c) {
        std::string l = line();
        l.resize(132, ' ');
        uint32_t length = uint32_t(trimmed(l).size()), col = b().column;
        if (insert) {
            // Only these exact lengths refuse an insert, not every length from 79 up: a line of
            // 100 takes a character and becomes 101. The length is measured without trailing
            // blanks.
            if (length == 130 || length == last_col || length == 132) return false;
            l.insert(col, 1, c);
            // The text is at most 131 long here, so the character cut off is one of the padding
            // blanks.
            l.resize(132);
        } else {
            l[col] = c;
        }
        line() = trimmed(l);
        if (col < last_col) ++b().column;
        return true;
    }
    void remove_at_cursor() {
        std::string l = line();
        l.resize(132, ' ');
        // The padding keeps the erase valid with the cursor past the text, where
        // std::string::erase would throw; there it removes a blank and the line stays as it was.
        l.erase(b().column, 1);
        line() = trimmed(l);
    }

    void unselect() { b().selection_start = -1; }
    // The scrap and the selection's keys; false for any other key.
    bool scrap_key(const std::string& k) {
        ModelBuffer& m = b();
        bool on_last = m.line + 1 == m.lines.size();
        if (k == "select") {
            if (on_last) return true;
            if (m.selection_start < 0 || m.line != m.selection_end) m.selection_start = int(m.line);
            m.selection_end = ++m.line;
        } else if (k == "{Pad-}") {
            if (m.selection_start < 0) return true;
            scrap.assign(m.lines.begin() + m.selection_start, m.lines.begin() + m.selection_end);
            unselect();
        } else if (k == "{Pad+}") {
            if (scrap.empty()) return true;
            // m.line is left alone, so the cursor is now on the first pasted line and the old
            // current line lies below the block.
            m.lines.insert(m.lines.begin() + m.line, scrap.begin(), scrap.end());
            unselect();
        } else if (k == "{Pad*}" || k == "{Grey/}") {
            m.selection_start = int(m.line);
            m.selection_end = m.line + 1;
            scrap = {line()};
            // All three steps hang on the if. On the last line the key only copies and leaves the
            // line selected; elsewhere m.line then names the line that followed, which exists.
            if (k == "{Grey/}" && !on_last) m.lines.erase(m.lines.begin() + m.line), m.column = 0, unselect();
        } else {
            return false;
        }
        return true;
    }

    // The current line as the line buffer holds it: a file's trailing
    // blanks go when it is stored (each step's check stores it).
    void key(const std::string& k) {
        line() = trimmed(line());
        command(k);
        line() = trimmed(line());
    }
    void command(const std::string& k) {
        if (scrap_key(k)) return;
        ModelBuffer& m = b();
        uint32_t last = uint32_t(m.lines.size()) - 1;
        // What clears the selection: typed keys and the edits of the line.
        bool typed = k.size() == 1 && k != "\b" && k != "\r" && k != "\t";
        bool clears = typed || k == "{Del}" || k == "{^Ins}" || k == "\t" || (k == "\b" && m.column > 0) ||
                      (k == "\r" && m.line == last) || k == "{@Ins}" || (k == "{@Del}" && m.line < last);
        // Cleared before the command runs, as the conditions look at the cursor before it moves.
        // Each command that adds or removes lines drops the selection too, so its line numbers
        // never need shifting.
        if (clears) unselect();
        if (k == "{Left}") m.column -= m.column > 0;
        else if (k == "{Right}") m.column += m.column < last_col;
        else if (k == "{Home}") m.column = 0;
        else if (k == "{End}") end();
        else if (k == "{Up}") m.line -= m.line > 0;
        else if (k == "{Down}") m.line += m.line < last;
        else if (k == "{Del}") remove_at_cursor();
        else if (k == "\b") {
            if (m.column > 0) --m.column, remove_at_cursor();
        } else if (k == "{^Ins}") line() = trimmed(line().substr(0, std::min<size_t>(m.column, line().size())));
        else if (k == "{@Del}") {
            if (m.line < last) m.lines.erase(m.lines.begin() + m.line), m.column = 0;
        } else if (k == "{@Ins}") m.lines.insert(m.lines.begin() + m.line, ""), m.column = 0;
        else if (k == "\r") {
            if (m.line == last) m.lines.push_back("");
            ++m.line, m.column = 0;
        } else if (k == "\t") {
            // Types blanks until the column leaves remainder 3 when divided by 4: from column 0
            // three blanks, reaching 3; from column 3 four, reaching 7. A refused insert or a
            // cursor stuck at 79 ends it early.
            for (int i = 0; i < 4; ++i) {
                uint32_t before = m.column;
                if (!type(' ') || m.column == before || m.column % 4 == 3) break;
            }
        } else if (k == "{Ins}") insert = !insert;
        else if (k == "{^Home}") m.line = 0, m.column = 0;
        else if (k == "{^End}") m.line = last, end();
        else if (k.size() == 4 && k[1] == 'F') current = k[2] - '1';
        else if (k.size() == 1) type(k[0]);
    }
};

// The current buffer's selection as line numbers, first and end; -1 for none.
std::pair<int, int> selected_lines() {
    const BufferRecord& r = current_buffer();
    if (r.selection_start == none) return {-1, -1};
    int first = -1, end = -1, n = 0;
    uint32_t line = r.text;
    // The break skips ++n, so after the loop n is the last line's number. For a selection that
    // reaches the end mark, as {Pad*} makes on the last line, n + 1 then agrees with the model's
    // end.
    for (;; ++n) {
        if (line == r.selection_start) first = n;
        if (line == r.selection_end) end = n;
        if (!next_line(line)) break;
    }
    // The last line's end: the end mark's address.
    if (r.selection_end == r.text + r.size - 1) end = n + 1;
    return {first, end};
}
// selection_end keeps its old value after unselect(), so it must not be compared once the start is
// -1.
std::pair<int, int> selection_of(const ModelBuffer& m) {
    if (m.selection_start < 0) return {-1, -1};
    return {m.selection_start, int(m.selection_end)};
}

TEST_F(EditorSoak, RandomKeysAgreeWithTheModelThroughSwaps) {
    // The C++ standard fixes this generator's sequence, so the seed gives the same texts and keys
    // on every run and a failing step comes back at the same number. A call to random() added or
    // removed changes everything after it.
    std::mt19937 random(20261225);
    // The files saved on the way hold the lines byte for byte.
    variable_cell(var_UseTab) = 0;
    Model model;
    const int buffers = 8;
    for (int k = 0; k < buffers; ++k) {
        ModelBuffer m;
        for (int i = 0; i < 80; ++i) {
            std::string l;
            int n = int(random() % 60);
            for (int j = 0; j < n; ++j) l += char(j % 7 == 6 ? ' ' : 'a' + random() % 26);
            // Some lines of the files end in blanks.
            m.lines.push_back(i % 5 == 1 ? l + "   " : trimmed(l));
        }
        std::string name = "B" + std::to_string(k);
        put(name + ".FTH", text_of_lines(m.lines));
        ASSERT_TRUE(select_buffer(k));
        ASSERT_EQ(load_file(name.c_str(), false), LoadResult::loaded);
        // The model keeps the blanks at the line ends too, since a line loses them only once the
        // cursor has been on it.
        model.buffers.push_back(m);
    }
    ASSERT_TRUE(select_buffer(0));
    enter();
    // "select" stands for Shift+Down and is a name for the model, not a key to press. Entries
    // given twice come up twice as often; the eight function keys change buffers and so bring
    // about the swaps.
    const std::vector<std::string> keys = {"{Left}", "{Right}", "{Home}", "{End}", "{Up}", "{Down}", "{Del}",
                                           "\b", "{^Ins}", "{@Del}", "{@Ins}", "\r", "\t", "{Ins}", "{^Home}",
                                           "{^End}", "{F1}", "{F2}", "{F3}", "{F4}", "{F5}", "{F6}", "{F7}", "{F8}",
                                           "select", "select", "{Pad-}", "{Pad+}", "{Pad+}", "{Pad*}", "{Grey/}"};
    int swapped_seen = 0, blocks_pasted = 0;
    for (int step = 0; step < 4000; ++step) {
        std::string k;
        uint32_t pick = random() % 100;
        if (pick < 40) k = std::string(1, char(pick % 8 == 0 ? ' ' : 'a' + random() % 26));
        else k = keys[random() % keys.size()];
        // Lines come and go in moderation, so the texts stay in the memory.
        if ((k == "\r" || k == "{@Ins}") && model.b().lines.size() > 100) k = "{@Del}";
        if (k == "{Pad+}" && model.b().lines.size() + model.scrap.size() > 100) k = "{@Del}";
        if (k == "select") {
            // One to four lines more, Shift let go once the keys were taken.
            int n = 1 + int(random() % 4);
            press("{Shift}");
            for (int i = 0; i < n; ++i) press("{Down}"), model.key(k);
            press("{/Shift}");
            // Often copied at once, as a selection is made to be.
            if (random() % 2) press("{Pad-}"), model.key("{Pad-}");
        } else {
            press(k);
            blocks_pasted += k == "{Pad+}" && model.scrap.size() > 1;
            model.key(k);
        }
        ASSERT_EQ(editor_state.current, model.current) << step;
        ASSERT_EQ(text(), text_of_lines(model.b().lines)) << "step " << step << " key " << k;
        ASSERT_EQ(current_buffer().line_number, model.b().line) << step << " " << k;
        ASSERT_EQ(current_buffer().column, model.b().column) << step << " " << k;
        ASSERT_EQ(current_buffer().line_count, model.b().lines.size()) << step;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(uintptr_t(sys.Scrap)), editor_state.scrap_length),
                  text_of_lines(model.scrap))
            << step;
        ASSERT_EQ(editor_state.scrap_lines, model.scrap.size()) << step;
        ASSERT_EQ(selected_lines(), selection_of(model.b())) << step << " " << k;
        for (int b = 0; b < buffers; ++b) {
            if (b == model.current) continue;
            const BufferRecord& r = buffer(b);
            // A text ends in the byte 1A both in memory and in its temp file, but not in the saved
            // file compared below.
            std::string expected = text_of_lines(model.buffers[size_t(b)].lines) + "\x1A";
            if (r.resident == flag_on) {
                ASSERT_EQ(text_of(b), expected) << "buffer " << b << " step " << step;
                continue;
            }
            ++swapped_seen;
            char name[temp_name_size];
            temp_file_name(b, name);
            std::string host = std::string(name + 1);
            for (char& c : host) c = c == '\\' ? '/' : c;
            ASSERT_EQ(content(host), expected) << "buffer " << b << " in its temp file, step " << step;
            ASSERT_FALSE(r.modified) << "a modified buffer is saved before it leaves";
            ASSERT_EQ(content("B" + std::to_string(b) + ".FTH"), text_of_lines(model.buffers[size_t(b)].lines));
        }
        expect_memory_consistent();
    }
    // Counts one for each buffer found out of memory after each step, so a run in which hardly
    // anything was swapped cannot pass.
    EXPECT_GT(swapped_seen, 100) << "the memory was small enough to swap";
    EXPECT_GT(blocks_pasted, 10) << "selections of several lines were pasted";
}

}  // namespace
