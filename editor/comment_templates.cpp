#include "editor/comment_templates.h"

#include <cstring>

#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/editor_screen.h"
#include "editor/key_commands.h"
#include "editor/line_insertion.h"
#include "editor/text_lines.h"

namespace kalvo::editor {
namespace {

// The file header's lines: 79 characters at 80 columns, 129 at 132, with
// its four labels where each form puts them.
struct FileHeaderForm {
    uint32_t width;
    uint32_t label_columns[4];
};
constexpr FileHeaderForm file_header_forms[2] = {{79, {2, 22, 45, 61}}, {129, {2, 23, 48, 67}}};
constexpr const char* file_header_labels[4] = {"File:", "Author:", "Date:", "Version:"};
// The file header's "\ File:" line and where its cursor goes.
constexpr uint32_t file_line = 2, file_name_column = 8;
// A text that begins so, on at least this many lines, has its header.
constexpr char file_header_start[] = "\\ ------";
constexpr uint32_t file_header_found_lines = 9;

// The word header's rows between its rules: the dotted ones carry 0xFA at
// column 2 and their label from column 3; Description's starts at 2.
struct WordHeaderRow {
    bool dotted;
    const char* label;
};
constexpr WordHeaderRow word_header_rows[word_header_lines] = {
    {false, nullptr},         {true, "      Word :"},  {true, "     Stack :"}, {false, "Description :"},
    {true, ""},               {true, "   Callers :"}, {true, "     Calls :"}, {false, nullptr},
};

constexpr uint32_t template_line_max = word_header_wide;

// "\", blanks, "\".
uint32_t framed(char* out, uint32_t width) {
    out[0] = '\\';
    std::memset(out + 1, ' ', width - 2);
    out[width - 1] = '\\';
    return width;
}
// "\ ", dashes up to two columns before the end, " \".
uint32_t rule(char* out, uint32_t width) {
    framed(out, width);
    std::memset(out + 2, '-', width - 4);
    return width;
}
void put(char* out, uint32_t column, const char* text) { std::memcpy(out + column, text, std::strlen(text)); }

uint32_t file_header_line(int k, bool wide, char* out) {
    const FileHeaderForm& form = file_header_forms[wide];
    switch (k) {
        case 0:
        case 8: return rule(out, form.width);
        case 9:
        case 10: return 0;
    }
    framed(out, form.width);
    for (int i = 0; i < 4; ++i) {
        const char* label = file_header_labels[i];
        // The line under the labels underlines them but their colon.
        if (k == 2) put(out, form.label_columns[i], label);
        if (k == 3) std::memset(out + form.label_columns[i], '-', std::strlen(label) - 1);
    }
    if (k == 5) put(out, 2, "Description:");
    return form.width;
}

using TemplateLine = uint32_t (*)(int k, bool wide, char* out);

// Lines 0 .. count-1 of a template, each with CR LF, put into the text at
// offset; false when no room could be made.
bool insert_template(uint32_t offset, int count, TemplateLine line) {
    bool wide = screen.width != 80;
    char scratch[template_line_max];
    uint32_t bytes = 0;
    for (int k = 0; k < count; ++k) bytes += line(k, wide, scratch) + 2;
    uint32_t p = open_gap(offset, bytes);
    if (p == none) return false;
    for (int k = 0; k < count; ++k) {
        p += line(k, wide, reinterpret_cast<char*>(at(p)));
        at(p)[0] = cr;
        at(p)[1] = lf;
        p += 2;
    }
    return true;
}

}  // namespace

uint32_t word_header_line(int k, bool wide, char* out) {
    uint32_t width = wide ? word_header_wide : word_header_narrow;
    const WordHeaderRow& row = word_header_rows[k];
    if (!row.label) return rule(out, width);
    framed(out, width);
    if (row.dotted) out[2] = header_dot;
    put(out, row.dotted ? 3 : 2, row.label);
    return width;
}

void cmd_file_header(uint32_t) {
    clear_selection();
    if (!stored()) return;
    BufferRecord& r = current_buffer();
    if (r.line_count >= file_header_found_lines &&
        std::memcmp(at(r.text), file_header_start, sizeof file_header_start - 1) == 0)
        return;
    uint32_t old_size = r.size;
    if (!insert_template(0, file_header_lines, file_header_line)) return;
    // Everything that was there moved down by the header.
    uint32_t bytes = r.size - old_size;
    r.current_line += bytes;
    r.top_line += bytes;
    r.line_number += file_header_lines;
    r.top_line_number += file_header_lines;
    lines_inserted(0, file_header_lines);
    editor_state.insert_mode = 0;
    goto_line(file_line, file_name_column);
}

void cmd_word_header(uint32_t) {
    if (!stored()) return;
    clear_selection();
    BufferRecord& r = current_buffer();
    if (!insert_template(r.current_line - r.text, word_header_lines, word_header_line)) return;
    lines_inserted(r.line_number, word_header_lines);
    // The header's first line stands where the current line was; its Word
    // line, one below, becomes current, the window following it down when
    // it would fall below the last row.
    next_line(r.current_line);
    ++r.line_number;
    if (r.line_number - r.top_line_number >= uint32_t(window_rows())) {
        next_line(r.top_line);
        ++r.top_line_number;
    }
    r.column = word_name_column < last_column() ? word_name_column : last_column();
    editor_state.insert_mode = 0;
    load_line();
    redraw_window_and_fields();
}

}  // namespace kalvo::editor
