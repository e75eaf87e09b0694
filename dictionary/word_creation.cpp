// create-header: the word record of a new word, after every check that can
// refuse it. Nothing is changed before the last check has passed.
#include <cstring>

#include "console/console_output.h"
#include "console/number_conversion.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_setup.h"
#include "input/load_files.h"
#include "input/scanner.h"
#include "kernel/builtin_variables.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// 0x20..0x7F, at most 32 characters: what the record's Name field can hold
// and the listings can print.
bool valid_word_name(const char* name) {
    size_t length = std::strlen(name);
    if (length == 0 || length > size_t(name_max)) return false;
    for (const char* p = name; *p; ++p)
        if (uint8_t(*p) < 0x20 || uint8_t(*p) > 0x7F) return false;
    return true;
}

// The record and the end mark after it must fit: the area holds
// max_word_records records and start-up leaves room for the mark.
bool names_area_full() { return sys.NiaUsed + sizeof(WordRecord) > nia_area_size; }

// The innermost load file's name after its last "\" or "/", at most 12
// characters (an 8.3 name), and its 0-based current line.
void set_source_position(WordRecord& r) {
    const LoadFileRecord* file = innermost_load_file();
    if (!file) {
        r.SrcLine = -1;
        return;
    }
    const char* end = file->FileName + sizeof file->FileName;
    const char* base = file->FileName;
    for (const char* p = file->FileName; p < end && *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    for (size_t i = 0; i + 1 < sizeof r.SrcFile && base + i < end && base[i]; ++i) r.SrcFile[i] = base[i];
    r.SrcLine = int32_t(file->LineNo) - 1;
}

}  // namespace

void check_new_name(const char* name) {
    if (!valid_word_name(name)) raise_error_text(err_invalid_word_name, name);
    uint32_t code, found;
    if (find_word(name, code, found) && !switch_on(var_redefinitions))
        raise_error_text(err_cannot_redefine_word, name);
    if (find_vocabulary(name, found)) raise_error_text(err_already_vocabulary, name);
}

uint32_t create_header() {
    if (open_definition()) raise_error(err_bad_brackets);
    return create_header_named(parse_name());
}

uint32_t create_header_named(const char* name) {
    if (open_definition()) raise_error(err_bad_brackets);
    check_new_name(name);
    int32_t value;
    if (convert_number(name, uint32_t(variable_cell(var_base)), value))
        raise_error_text(err_cannot_redefine_number, name);
    // No error number names this area; the dictionary has run out of room
    // for definitions, as for code (43).
    if (names_area_full()) raise_error_text(err_allot_failed, name);

    if (switch_on(var_chat) && innermost_load_file()) console_emit('.');

    uint32_t offset = sys.NiaUsed;
    WordRecord& r = *word_record(offset);
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.Name, name);
    sys.NiaUsed += sizeof(WordRecord);
    write_word_end_mark();

    VocRecord& voc = *voc_record(sys.CurrentVoc);
    r.PrevWord = voc.LastWord;
    if (voc.LastWord != no_record) word_record(uint32_t(voc.LastWord))->NextWord = int32_t(offset);
    r.NextWord = no_record;
    voc.LastWord = int32_t(offset);
    ++voc.WordsNb;
    r.VocPtr = uint16_t(sys.CurrentVoc);

    r.Code = sys.CodeBase + sys.CodeHere;
    set_source_position(r);
    return offset;
}

}  // namespace kalvo
