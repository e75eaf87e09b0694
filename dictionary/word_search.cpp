// Searching the dictionary: words along the search order, vocabularies by
// name, and the word that owns a code address.
#include "dictionary/dictionary.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

// Compares without regard to case for a to z only; other characters must match exactly. If b ends
// first, its NUL differs from a's character and stops the loop, so neither string is read past its
// end.
bool names_equal(const char* a, const char* b) {
    while (*a && upper(*a) == upper(*b)) ++a, ++b;
    // True only when both strings ended together: "DUP" against "dup2" stops at NUL against '2'
    // and fails.
    return upper(*a) == upper(*b);
}

bool find_word(const char* name, uint32_t& code, uint32_t& word_offset) {
    for (int32_t v = int32_t(sys.ContextVoc); v != no_record; v = voc_record(uint32_t(v))->Father) {
        for (int32_t w = voc_record(uint32_t(v))->LastWord; w != no_record;) {
            const WordRecord* r = word_record(uint32_t(w));
            // A smudged word is still being defined, so its name reaches an older word of the same
            // name, if there is one. code and word_offset are written only on success.
            if (!(r->Attributes & attr::smudge) && names_equal(r->Name, name)) {
                code = r->Code;
                word_offset = uint32_t(w);
                return true;
            }
            w = r->PrevWord;
        }
    }
    return false;
}

bool find_vocabulary(const char* name, uint32_t& voc_offset) {
    for (int32_t v = int32_t(sys.ContextVoc); v != no_record; v = voc_record(uint32_t(v))->Father) {
        for (uint32_t i = 0; i < sys.NbVocs; ++i) {
            const VocRecord* son = voc_record(i * sizeof(VocRecord));
            // Looks at the sons of each vocabulary on the search order, so the context vocabulary
            // itself is found once v reaches its father.
            if (son->Father == v && names_equal(son->Name, name)) {
                voc_offset = i * sizeof(VocRecord);
                return true;
            }
        }
    }
    // The root is nobody's son, so the loops above cannot find it.
    if (names_equal(voc_record(0)->Name, name)) {
        voc_offset = 0;
        return true;
    }
    return false;
}

int32_t word_containing(uint32_t address) {
    for (uint32_t w = 0; w < sys.NiaUsed; w += sizeof(WordRecord)) {
        const WordRecord* r = word_record(w);
        if (r->Name[0] && r->Code <= address && address <= r->CodeEnd) return int32_t(w);
    }
    return no_record;
}

// For an empty vocabulary this is no_record converted to unsigned, which must not be used as an
// offset.
uint32_t newest_word_of_current() { return uint32_t(voc_record(sys.CurrentVoc)->LastWord); }

WordRecord* open_definition() {
    WordRecord* w = word_record(sys.DefWord);
    return w->Attributes & attr::smudge ? w : nullptr;
}

}  // namespace kalvo
