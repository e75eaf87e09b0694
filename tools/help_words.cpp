#include "tools/help_words.h"

#include <cstring>

#include "console/console_output.h"
#include "console/video_services.h"
#include "dictionary/dictionary.h"
#include "files/file_primitives.h"
#include "input/scanner.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tools/help_display.h"
#include "tools/help_file.h"

namespace kalvo {
namespace {

// The screen's columns less this margin are the width that texts wrap at.
constexpr int32_t help_margin = 20;

// References followed before a text is taken for a loop of references (the
// help compiler makes none longer than one).
constexpr int references_max = 16;

void report_no_help() { console_type("\r\nNo help available for this word."); }
void report_damaged_text() { console_type("\r\nThe help file is damaged: this word's text has no end."); }

// Steps 4 to 7 of use for a name of the index.
void show_help_of(const char* name) {
    char wanted[help_name_field];
    std::strncpy(wanted, name, sizeof wanted - 1);
    wanted[sizeof wanted - 1] = '\0';
    for (int followed = 0;; ++followed) {
        uint32_t offset = 0;
        if (!help_index_find(wanted, offset)) return report_no_help();
        ctrl_break_off();
        HelpText loaded = help_load_page(offset);
        ctrl_break_restore();
        if (loaded == HelpText::unreadable) return;
        if (loaded == HelpText::unended) return report_damaged_text();
        const char* text = help_page();
        if (uint8_t(text[0]) != help_reference_mark) {
            show_help_text(text, int32_t(bios_columns()) - help_margin);
            return;
        }
        if (followed == references_max) return report_damaged_text();
        // The referred name is copied out: the next page overwrites the text.
        // One too long for the index names no entry.
        if (std::strlen(text + 1) >= sizeof wanted) {
            return report_no_help();
        }
        std::strcpy(wanted, text + 1);
    }
}

const char word_list_name[] = "\\KALVO\\WORDSLST.TXT";

// The word list goes out in chunks of this buffer, each a file write.
constexpr uint32_t list_buffer_size = 2048;
constexpr uint32_t names_per_line = 5;

}  // namespace

void word_use() {
    if (sys.LoadDepth) raise_error(err_loaded_file);
    const char* name = next_token();
    if (!name) {
        console_type("\r\n Usage: use word_name\r\nObject: give quick help about a given kalvo word.");
        return;
    }
    uint32_t code = 0, word = 0;
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    const WordRecord& r = *word_record(word);
    if (!(r.Attributes & attr::system)) raise_error_text(err_no_help_user_word, name);
    show_help_of(r.Name);
}

void word_using_query() {
    // Held off throughout, so that a break cannot leave the file open: it is
    // taken once the file is closed.
    ctrl_break_off();
    FileResult created = file_create(word_list_name, 0);
    if (created.carry) {
        console_type("\r\nUnable to create file '");
        console_type(word_list_name);
        console_type(" '.\r\n");
        ctrl_break_restore();
        return;
    }
    uint16_t handle = uint16_t(created.value);
    char buffer[list_buffer_size];
    uint32_t used = 0, names = 0;
    for (uint32_t at = 0; at < sys.NiaUsed; at += sizeof(WordRecord)) {
        const WordRecord& r = *word_record(at);
        uint32_t length = uint32_t(strnlen(r.Name, sizeof r.Name));
        if (used + length + 3 > sizeof buffer) {
            file_write(handle, buffer, used);  // write errors are not reported
            used = 0;
        }
        std::memcpy(buffer + used, r.Name, length);
        used += length;
        buffer[used++] = '\t';
        if (++names % names_per_line == 0) {
            buffer[used++] = '\r';
            buffer[used++] = '\n';
        }
        uint32_t offset = 0;
        if (!(r.Attributes & attr::run_time) && !help_index_find(r.Name, offset)) {
            console_type_n(r.Name, length);
            console_emit(' ');
        }
    }
    if (used) file_write(handle, buffer, used);
    file_close(handle);
    ctrl_break_restore();
}

}  // namespace kalvo
