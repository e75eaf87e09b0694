#include "data/automatic_release.h"

#include "compiler/automatic_words.h"
#include "data/data_dictionary.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

uint32_t& cell(uint32_t address) { return *reinterpret_cast<uint32_t*>(uintptr_t(address)); }

}  // namespace

// The return address on top of the machine stack is the count's address.
void word_rt_free_autol_var() {
    uint32_t& back = cell(sys.ForthReturnSp);
    uint32_t count = cell(back);
    uint32_t entry = back + cell_size;
    for (uint32_t n = 0; n < count; ++n, entry += cell_size) {
        uint32_t& cache = cell(entry + cell(entry));
        if (cache == no_block) continue;
        uint32_t record = cache;
        cache = no_block;
        drop_held_site(record);
        unallot(record);
    }
    back = entry;
}

}  // namespace kalvo
