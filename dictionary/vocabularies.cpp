// Creating and selecting vocabularies: vocabulary and current.
#include <cstring>

#include "dictionary/dictionary.h"
#include "dictionary/dictionary_setup.h"
#include "dictionary/dictionary_words.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {

// Every refusal comes before the first write, so a rejected name leaves the table as it was. The
// result is the record's byte offset, not its index.
uint32_t create_vocabulary(const char* name) {
    uint32_t code, found;
    if (find_word(name, code, found)) raise_error_text(err_word_as_vocabulary, name);
    if (find_vocabulary(name, found)) raise_error_text(err_already_vocabulary, name);
    if (sys.NbVocs >= max_vocabularies) raise_error_text(err_vocabulary_table_full, name);
    if (std::strlen(name) > size_t(name_max)) raise_error_text(err_invalid_word_name, name);

    uint32_t offset = sys.NbVocs * sizeof(VocRecord);
    VocRecord& v = *voc_record(offset);
    std::memset(&v, 0, sizeof v);
    std::strcpy(v.Name, name);
    // The father is the current vocabulary, not the context one where searches start.
    v.Father = int32_t(sys.CurrentVoc);
    // The zero left by memset would be a valid offset, that of the first word record, so an empty
    // list has to be marked explicitly.
    v.LastWord = no_record;
    v.WordsNb = 0;
    ++sys.NbVocs;
    write_voc_end_mark();
    return offset;
}

void word_vocabulary() {
    require_execute_state();
    create_vocabulary(parse_name());
}

void gen_current(SystemAsm& a) {
    using namespace Xbyak::util;
    // x86 has no memory-to-memory mov, so the value passes through eax, whose old content is lost.
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ContextVoc)));
    a.mov(a.var(KALVO_SYSVAR_ADDR(CurrentVoc)), eax);
    a.ret();
}

}  // namespace kalvo
