#include "editor/editor_words.h"

#include "editor/buffer_records.h"
#include "input/load_files.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"

namespace kalvo {

void word_load_main_file() {
    const char* main_file = editor::buffer(0).file_name;
    if (!main_file[0]) raise_error(err_no_main_file);
    load_completed_file(main_file);
}

}  // namespace kalvo
