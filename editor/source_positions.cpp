#include "editor/source_positions.h"

#include <cstring>

#include "editor/buffer_records.h"
#include "editor/file_names.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tools/cross_reference.h"

namespace kalvo::editor {

WordReferences word_references;

namespace {

// offset into the table at its place, unless it is there already or its
// word did not come from a file.
void insert_word(uint32_t offset) {
    if (offset == none || word_record(offset)->SrcLine == -1) return;
    WordReferences& t = word_references;
    uint32_t lo = 0, hi = t.count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (t.offsets[mid] < offset) lo = mid + 1;
        else hi = mid;
    }
    if (lo < t.count && t.offsets[lo] == offset) return;
    if (t.count == word_reference_max) return;  // at most one entry per word record
    std::memmove(&t.offsets[lo + 1], &t.offsets[lo], (t.count - lo) * sizeof t.offsets[0]);
    t.offsets[lo] = offset;
    ++t.count;
}

}  // namespace

// The names a load gave and the upper-cased ones of the prompts are the
// same file.
bool same_file(const char* src_file, const char* short_name) {
    return short_name[0] && same_ignoring_case(src_file, short_name);
}

void adjust_source_positions(uint32_t l, int32_t d) { adjust_buffer_positions(editor_state.current, l, d); }

void adjust_buffer_positions(int k, uint32_t l, int32_t d) {
    BufferRecord& b = buffer(k);
    for (int m = 0; m < mark_count; ++m) {
        uint32_t& mark = b.mark_lines[m];
        if (mark == none || mark < l) continue;
        mark = d < 0 && mark < uint32_t(-d) ? 0 : mark + uint32_t(d);
    }
    use_word_references();
    for (uint32_t i = 0; i < word_references.count; ++i) {
        WordRecord* w = word_record(word_references.offsets[i]);
        if (w->SrcLine < int32_t(l) || !same_file(w->SrcFile, b.short_name)) continue;
        w->SrcLine = d < 0 && w->SrcLine < -d ? 0 : w->SrcLine + d;
    }
}

void build_word_references() {
    word_references.count = 0;
    word_references.built = true;
    if (!cross_references_present()) return;
    for (uint32_t n = 0; n < sys.CrossRefAllocated; ++n) {
        const CrossRefRecord& r = cross_reference_record(n);
        // A free record names no word (its caller field links the free list).
        if (r.called == none) continue;
        insert_word(r.caller);
        insert_word(r.called);
    }
}

void use_word_references() {
    if (!word_references.built) build_word_references();
}

void refresh_word_references(int k) {
    use_word_references();
    for (uint32_t i = 0; i < word_references.count; ++i) {
        WordRecord* w = word_record(word_references.offsets[i]);
        if (same_file(w->SrcFile, buffer(k).short_name)) w->SrcLine = -1;
    }
    build_word_references();
}

}  // namespace kalvo::editor
