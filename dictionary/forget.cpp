// Forgetting words and vocabularies.
//
// Word records are taken away from the end of the Names Infos Area, code
// from the end of the Code Dict Area. Forgetting a vocabulary also takes
// away words that have newer words of other vocabularies after them: such a
// record becomes a hole (empty name, in no vocabulary) and its code stays
// where it is, unused, so that nothing live ever moves or is overwritten.
// Holes at the end of either area are given back as soon as what followed
// them is gone.
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_setup.h"
#include "dictionary/dictionary_words.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

ForgetServices services{};
void (*release_references)(uint32_t word_offset) = nullptr;

constexpr uint16_t no_vocabulary = 0xFFFF;

bool is_hole(const WordRecord& r) { return r.Name[0] == 0; }

void dust() {
    if (services.dust) services.dust();
}

// The open definition owns all code compiled since its header.
uint32_t code_end_of(const WordRecord& r) {
    if (r.Attributes & attr::smudge) return sys.CodeBase + sys.CodeHere;
    return r.Code + r.Size;
}

// Only code that ends the Code Dict Area comes back; never below the
// system's own code.
void give_back_code(const WordRecord& r) {
    uint32_t here = sys.CodeBase + sys.CodeHere;
    if (r.Code < sys.CodeBase + sys.SystemCodeEnd || r.Code > here) return;
    if (code_end_of(r) == here) sys.CodeHere = r.Code - sys.CodeBase;
}

void unlink_word(uint32_t offset, const WordRecord& r) {
    VocRecord& voc = *voc_record(r.VocPtr);
    --voc.WordsNb;
    if (r.PrevWord != no_record) word_record(uint32_t(r.PrevWord))->NextWord = r.NextWord;
    if (r.NextWord != no_record) word_record(uint32_t(r.NextWord))->PrevWord = r.PrevWord;
    if (voc.LastWord == int32_t(offset)) voc.LastWord = r.PrevWord;
}

void make_hole(WordRecord& r) {
    r.Name[0] = 0;
    r.Attributes = 0;
    r.VocPtr = no_vocabulary;
    r.PrevWord = no_record;
    r.NextWord = no_record;
}

void drop_trailing_holes() {
    while (sys.NiaUsed > 0) {
        WordRecord& last = *word_record(sys.NiaUsed - sizeof(WordRecord));
        if (!is_hole(last)) break;
        give_back_code(last);
        sys.NiaUsed -= sizeof(WordRecord);
    }
}

// One word: error 92 while other words use it; then out of its vocabulary,
// its data and references released, its code and record given back when
// they end their areas.
void forget_record(uint32_t offset) {
    WordRecord& r = *word_record(offset);
    if (!is_hole(r)) {
        if (r.Uses != 0) raise_error_text(err_word_used, r.Name);
        unlink_word(offset, r);
        if (services.release_word) services.release_word(offset);
        if (release_references) release_references(offset);
    }
    give_back_code(r);
    if (offset + sizeof(WordRecord) == sys.NiaUsed) {
        sys.NiaUsed = offset;
        drop_trailing_holes();
        write_word_end_mark();
    } else {
        make_hole(r);
    }
}

// The vocabulary and every vocabulary that has it among its ancestors.
void collect_descendants(uint32_t voc_index, bool (&doomed)[max_vocabularies]) {
    doomed[voc_index] = true;
    for (bool grown = true; grown;) {
        grown = false;
        for (uint32_t i = 0; i < sys.NbVocs; ++i) {
            int32_t father = voc_record(i * sizeof(VocRecord))->Father;
            if (!doomed[i] && father != no_record && doomed[father / sizeof(VocRecord)]) {
                doomed[i] = true;
                grown = true;
            }
        }
    }
}

// Built-in words cannot go, so neither can a vocabulary that holds some.
bool holds_system_words(const bool (&doomed)[max_vocabularies]) {
    for (uint32_t w = 0; w < sys.NiaUsed; w += sizeof(WordRecord)) {
        const WordRecord& r = *word_record(w);
        if (!is_hole(r) && (r.Attributes & attr::system) && doomed[r.VocPtr / sizeof(VocRecord)]) return true;
    }
    return false;
}

// The remaining records close up in their order; every reference to a
// moved record follows it.
void remove_vocabularies(const bool (&doomed)[max_vocabularies]) {
    int32_t moved_to[max_vocabularies];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < sys.NbVocs; ++i) {
        if (doomed[i]) {
            moved_to[i] = no_record;
            continue;
        }
        moved_to[i] = int32_t(kept * sizeof(VocRecord));
        if (kept != i) *voc_record(kept * sizeof(VocRecord)) = *voc_record(i * sizeof(VocRecord));
        ++kept;
    }
    auto follow = [&](int32_t old_offset) {
        return old_offset == no_record ? no_record : moved_to[old_offset / sizeof(VocRecord)];
    };
    for (uint32_t i = 0; i < kept; ++i) {
        VocRecord& v = *voc_record(i * sizeof(VocRecord));
        v.Father = follow(v.Father);
    }
    for (uint32_t w = 0; w < sys.NiaUsed; w += sizeof(WordRecord)) {
        WordRecord& r = *word_record(w);
        if (!is_hole(r)) r.VocPtr = uint16_t(follow(r.VocPtr));
    }
    // The context is the removed tree's father and stays; new words that
    // were to go into the removed tree go into the context.
    sys.ContextVoc = uint32_t(follow(int32_t(sys.ContextVoc)));
    int32_t current = follow(int32_t(sys.CurrentVoc));
    sys.CurrentVoc = current == no_record ? sys.ContextVoc : uint32_t(current);
    sys.NbVocs = kept;
    write_voc_end_mark();
}

}  // namespace

void set_forget_services(const ForgetServices& s) { services = s; }
void set_forget_references(void (*release)(uint32_t word_offset)) { release_references = release; }

void forget_from(uint32_t word_offset) {
    while (sys.NiaUsed > word_offset) {
        uint32_t newest = sys.NiaUsed - sizeof(WordRecord);
        const WordRecord& r = *word_record(newest);
        if (r.Attributes & attr::system) raise_error_text(err_cannot_forget, r.Name);
        forget_record(newest);
    }
}

void forget_vocabulary(uint32_t voc_offset) {
    const VocRecord& target = *voc_record(voc_offset);
    if (target.Father != int32_t(sys.ContextVoc)) raise_error_text(err_vocabulary_not_son, target.Name);
    bool doomed[max_vocabularies] = {};
    collect_descendants(voc_offset / sizeof(VocRecord), doomed);
    if (holds_system_words(doomed)) raise_error_text(err_cannot_forget, target.Name);

    // From the newest record back to the first System word.
    for (int32_t w = int32_t(sys.NiaUsed) - int32_t(sizeof(WordRecord)); w >= 0; w -= sizeof(WordRecord)) {
        if (uint32_t(w) >= sys.NiaUsed) continue;
        const WordRecord& r = *word_record(uint32_t(w));
        if (r.Attributes & attr::system) break;
        if (!is_hole(r) && doomed[r.VocPtr / sizeof(VocRecord)]) forget_record(uint32_t(w));
    }
    remove_vocabularies(doomed);
    dust();
}

void forget_name(const char* name) {
    uint32_t code, word;
    if (!find_word(name, code, word)) {
        uint32_t voc;
        if (find_vocabulary(name, voc)) forget_vocabulary(voc);
        return;
    }
    const WordRecord& r = *word_record(word);
    if (r.Attributes & attr::system) raise_error_text(err_cannot_forget, r.Name);
    forget_from(word);
}

void word_forget() {
    require_execute_state();
    // Between [ and ] a definition is open: forgetting it, or older words,
    // would leave ; working on a record that is gone.
    if (open_definition()) raise_error(err_bad_brackets);
    dust();
    if (services.release_automatic) services.release_automatic();
    dust();
    forget_name(parse_name());
    dust();
}

}  // namespace kalvo
