#include "editor/editor_words.h"

#include "editor/buffer_records.h"
#include "editor/editor_session.h"
#include "input/load_files.h"
#include "kernel/error_numbers.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {

void word_load_main_file() {
    const char* main_file = editor::buffer(0).file_name;
    if (!main_file[0]) raise_error(err_no_main_file);
    load_completed_file(main_file);
}

void word_ed() {
    ctrl_break_off();
    bool load = editor::run_editor();
    // A break pressed in the editor was not acted on there, and is not
    // afterwards either.
    sys.BreakPending = 0;
    ctrl_break_restore();
    if (load) word_load_main_file();
}

}  // namespace kalvo
