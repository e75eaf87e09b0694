/*
 * Carries out the comment and loading words by changing system variables or calling the file
 * loader.
 */
#include "compiler/source_words.h"

#include "input/load_files.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"

namespace kalvo {

void word_open_comment() { ++sys.CommentDepth; }

void word_close_comment() {
    if (sys.CommentDepth == 0) raise_error(err_bad_right_comment);
    --sys.CommentDepth;
}

void word_line_comment() { sys.SkipLine = 0xFF; }

void word_quote_load() {
    check_params(1);
    uint32_t body = uint32_t(param(0));
    check_string(body);
    // The address leaves the stack only once the string has passed its check, and before the load
    // starts.
    pop_param();
    load_file(reinterpret_cast<const char*>(uintptr_t(body)));
}

void word_query_load() {
    if (sys.LoadDepth) raise_error(err_loaded_file);
}

}  // namespace kalvo
