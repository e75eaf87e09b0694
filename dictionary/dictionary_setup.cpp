/*
 * Turns the table of built-in words into linked vocabulary and word records, then copies them into
 * the live dictionary areas. The static templates hold load addresses, supplied by the code
 * setters; links between records are byte offsets, so they stay valid after the copy. The
 * templates must be built before the install steps, and both areas installed before the relocation
 * walk, which changes the live copies and leaves the templates as they were.
 */
#include "dictionary/dictionary_setup.h"

#include <cstring>

#include "dictionary/builtin_words.h"
#include "kernel/allocation.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// The stored records: what the image holds before start-up copies them.
VocRecord voc_template[builtin_vocabulary_count];
WordRecord word_template[max_word_records];
int vocabulary_of_table[builtin_vocabulary_count];  // table voc -> record number, -1 absent
int template_vocs = 0;

constexpr uint32_t voc_area_mark = 4;
constexpr uint32_t nia_area_mark = 5;
constexpr uint32_t end_mark_size = 4;

// Clearing the whole field first guarantees a closing zero even for a name of name_max characters
// or more, which is cut to name_max.
void copy_name(char (&field)[name_max + 1], const char* name) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name, name_max);
}

}  // namespace

void set_builtin_template_code(int index, uint32_t code, uint32_t code_end) {
    word_template[index].Code = code;
    word_template[index].CodeEnd = code_end;
}
void set_builtin_template_run_time(int index, uint32_t run_time) { word_template[index].RunTime = run_time; }
uint32_t builtin_template_run_time(int index) { return word_template[index].RunTime; }
uint32_t builtin_template_code(int index) { return word_template[index].Code; }
uint32_t builtin_template_code_end(int index) { return word_template[index].CodeEnd; }

void build_dictionary_templates() {
    // The runtime edition has no editor vocabulary.
    template_vocs = 0;
    for (int v = 0; v < builtin_vocabulary_count; ++v) {
        vocabulary_of_table[v] = -1;
        if (KALVO_RUNTIME_EDITION && v == int(Voc::editor)) continue;
        VocRecord& r = voc_template[template_vocs];
        copy_name(r.Name, builtin_vocabularies[v].name);
        // The first record is the root and has no father; the others point to offset 0, which is
        // the root's record.
        r.Father = template_vocs == 0 ? -1 : 0;
        r.LastWord = -1;
        r.WordsNb = 0;  // counted by the relocation walk
        vocabulary_of_table[v] = template_vocs++;
    }
    for (int i = 0; i < builtin_word_count; ++i) {
        const BuiltinWord& w = builtin_words[i];
        WordRecord& r = word_template[i];
        // The code setters write straight into these records, so their three addresses are carried
        // across the clearing; addresses set before this build would otherwise be lost.
        uint32_t code = r.Code, code_end = r.CodeEnd, run_time = r.RunTime;
        std::memset(&r, 0, sizeof r);
        copy_name(r.Name, w.name);
        r.Attributes = w.attributes;
        int voc = vocabulary_of_table[int(w.voc)];
        // VocPtr is a byte offset, taken from the record number and not from Voc. With 45-byte
        // records, screen (Voc 2) is record 2 at offset 90 in the development edition, but record
        // 1 at offset 45 in the runtime edition.
        r.VocPtr = uint16_t(voc * sizeof(VocRecord));
        r.Code = code;
        r.CodeEnd = code_end;
        r.RunTime = run_time;
        r.Size = 0xFFFF;
        VocRecord& vr = voc_template[voc];
        r.PrevWord = vr.LastWord;
        r.NextWord = -1;
        int32_t offset = int32_t(i * sizeof(WordRecord));
        // LastWord still names the previous word of this vocabulary, which now gets its forward
        // link. It is -1 for a vocabulary's first word, which has nothing to link back to.
        if (vr.LastWord >= 0) word_template[vr.LastWord / sizeof(WordRecord)].NextWord = offset;
        vr.LastWord = offset;
    }
}

void install_vocabularies() {
    sys.VocArea = allocate_any(voc_area_size + end_mark_size, voc_area_mark);
    auto* area = reinterpret_cast<uint8_t*>(uintptr_t(sys.VocArea));
    std::memcpy(area, voc_template, template_vocs * sizeof(VocRecord));
    sys.NbVocs = uint32_t(template_vocs);
    write_voc_end_mark();
}

void install_word_records() {
    sys.NiaArea = allocate_any(nia_area_size + end_mark_size, nia_area_mark);
    auto* area = reinterpret_cast<uint8_t*>(uintptr_t(sys.NiaArea));
    // Set before the copy and the end mark because both depend on it: it gives the number of bytes
    // to copy and the place of the mark.
    sys.NiaUsed = uint32_t(builtin_word_count * sizeof(WordRecord));
    std::memcpy(area, word_template, sys.NiaUsed);
    write_word_end_mark();
}

void set_builtin_code_sizes() {
    for (int i = 0; i < builtin_word_count; ++i) {
        WordRecord* r = word_record(uint32_t(i * sizeof(WordRecord)));
        // CodeEnd is the last byte of the code, hence the + 1: code from 1000h to 100Fh has size
        // 16. Relocation shifts both ends equally, so the size does not depend on whether it has
        // run.
        r->Size = uint16_t(r->CodeEnd - r->Code + 1);
    }
}

// Must run just once on freshly installed records, whose WordsNb is 0: a second walk would count
// the words twice and add RelocDelta twice. A RunTime of 0 means there is no run-time part and has
// to stay 0.
void relocate_word_records() {
    for (uint32_t v = 0; v < sys.NbVocs; ++v) {
        VocRecord* voc = voc_record(v * sizeof(VocRecord));
        for (int32_t w = voc->LastWord; w >= 0; w = word_record(uint32_t(w))->PrevWord) {
            WordRecord* r = word_record(uint32_t(w));
            ++voc->WordsNb;
            r->Code += sys.RelocDelta;
            r->CodeEnd += sys.RelocDelta;
            if (r->RunTime) r->RunTime += sys.RelocDelta;
        }
    }
}

void write_word_end_mark() {
    int32_t mark = nia_end_mark;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(sys.NiaArea + sys.NiaUsed)), &mark, end_mark_size);
}

void write_voc_end_mark() {
    int32_t mark = voc_end_mark;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(sys.VocArea + sys.NbVocs * sizeof(VocRecord))), &mark,
                end_mark_size);
}

void name_builtin_variable_records() {
    for (int k = 0; k < builtin_variable_count; ++k) {
        int index = builtin_index(builtin_variable_info[k].word);
        // In the runtime edition the editor's variables keep their records
        // but have no word; they belong to word 0.
        set_data_template_word(k, uint16_t(index < 0 ? 0 : index));
    }
}

}  // namespace kalvo
