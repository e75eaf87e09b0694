// The dictionary listings: words, xwords and vocs.
#include <cstring>

#include "console/console_output.h"
#include "console/number_conversion.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_words.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

void blanks(int n) {
    for (; n > 0; --n) console_emit(' ');
}

// As .R: the number in the current base, right-aligned in width columns.
void print_right(int32_t n, int width) {
    char digits[40];
    int length = format_number(n, uint32_t(variable_cell(var_base)), digits);
    // A number longer than width makes this negative, and blanks then prints nothing. The number
    // is never cut: 12345 in base 10 with width 4 prints all five digits and pushes the rest of
    // the line one column right.
    blanks(width - length);
    console_type_n(digits, uint32_t(length));
}

// Starts at the context vocabulary and follows Father up to the root, so only vocabularies on the
// search order are listed. Within each one, PrevWord leads from the newest word to the oldest.
void list_words(bool user_words_only) {
    const uint32_t columns = uint32_t(variable_cell(var_cols));
    for (int32_t v = int32_t(sys.ContextVoc); v != no_record;) {
        const VocRecord& voc = *voc_record(uint32_t(v));
        console_cr();
        console_cr();
        console_type("Vocabulary: ");
        console_type(voc.Name);
        blanks(name_max - int(std::strlen(voc.Name)));
        console_type("  Number of words: ");
        print_right(int32_t(voc.WordsNb), 4);
        console_cr();
        // Tests the stored count, not what the filters below let through: a vocabulary whose words
        // are all skipped shows its count and no names.
        if (voc.WordsNb == 0) console_type("<empty>");
        uint32_t column = 0;
        for (int32_t w = voc.LastWord; w != no_record;) {
            const WordRecord& r = *word_record(uint32_t(w));
            // Must advance before the filters, or a continue would test the same record for ever.
            w = r.PrevWord;
            if (r.Attributes & attr::run_time) continue;
            if (user_words_only && (r.Attributes & attr::system)) continue;
            uint32_t width = uint32_t(std::strlen(r.Name)) + 1;
            column += width;
            // width includes the trailing blank. With 80 columns and nine-letter names, the eighth
            // name brings column to 80, so it opens a new line and column restarts at 10.
            if (column >= columns) {
                console_cr();
                column = width;
            }
            console_type(r.Name);
            console_emit(' ');
        }
        v = voc.Father;
    }
}

}  // namespace

void word_words() { list_words(false); }
void word_xwords() { list_words(true); }

void word_vocs() {
    console_type("\r\nNb of vocabulary defined: ");
    console_print_number(int32_t(sys.NbVocs));
    console_type("\r\nContext vocabulary is: ");
    console_type(voc_record(sys.ContextVoc)->Name);
    console_type("\r\nCurrent vocabulary is: ");
    console_type(voc_record(sys.CurrentVoc)->Name);
    for (uint32_t i = 0; i < sys.NbVocs; ++i) {
        // voc_record takes a byte offset, hence the scaling. Storage order is creation order, as
        // create_vocabulary appends at NbVocs.
        const VocRecord& voc = *voc_record(i * sizeof(VocRecord));
        console_cr();
        blanks(name_max - int(std::strlen(voc.Name)));
        console_type(voc.Name);
        console_type("  Words:");
        print_right(int32_t(voc.WordsNb), 5);
        if (voc.Father == no_record) {
            console_type("          root");
        } else {
            console_type("  Father: ");
            console_type(voc_record(uint32_t(voc.Father))->Name);
        }
    }
}

}  // namespace kalvo
