/*
 * Prepares the first data records in a static template, then gives them addresses and copies them
 * into the data directory. The order matters: building clears the template, so word numbers are
 * set after it, and placing comes last because later changes to the template do not reach the
 * directory. From then on a variable is found through its directory record.
 */
#include "kernel/builtin_variables.h"

#include <cstring>

#include "kernel/data_records.h"
#include "kernel/system_vars.h"

namespace kalvo {

// Indexed by BuiltinVariable, so both must keep the same order. A string's size covers its 16-byte
// header, its text and a NUL: 80 for dir$ leaves 63 characters.
const BuiltinVariableInfo builtin_variable_info[builtin_variable_count] = {
    {"MaxNbThreads", 4, false}, {"base", 4, false}, {"DustThreshold", 4, false},
    {"#pages", 4, false}, {"page#", 4, false}, {"#rows", 4, false}, {"#cols", 4, false},
    {"ScreenBackground", 4, false}, {"?UpdateCursor", 4, false}, {"?AllotFail", 4, false},
    {"?ok", 4, false}, {"?safe", 4, false}, {"?speed", 4, false}, {"?optimize", 4, false},
    {"?iarithoverflow", 4, false}, {"?chat", 4, false}, {"?redefinitions", 4, false},
    {"language", 4, false}, {"null$", 17, true}, {"LineSep$", 19, true},
    {"#grows", 4, false}, {"#gcols", 4, false}, {"#gcolors", 4, false}, {"#gpages", 4, false},
    {"C_StatusLabels", 4, false}, {"C_StatusInfos", 4, false}, {"C_NormalText", 4, false},
    {"C_SelectedText", 4, false}, {"C_NormHelp", 4, false}, {"C_AltHelp", 4, false},
    {"C_KeysHelp", 4, false}, {"VideoMode", 4, false}, {"?DirectVideo", 4, false},
    {"?UseTab", 4, false}, {"CommentField", 4, false}, {"LinePosAdjust", 4, false},
    {"EditKey", 4, false}, {"dir$", 80, true},
};

namespace {

// The template, as the image carries it: addresses are filled in at start-up.
uint8_t data_template[data_template_size];

DataRecord* template_record(int k) { return reinterpret_cast<DataRecord*>(data_template) + k; }

}  // namespace

void build_data_template() {
    std::memset(data_template, 0, sizeof data_template);
    for (int k = 0; k < builtin_variable_count; ++k) {
        DataRecord* r = template_record(k);
        r->NxtFreed = -1;
        r->Size = builtin_variable_info[k].size;
    }
}

void set_data_template_word(int k, uint16_t word_number) { template_record(k)->WordNb = word_number; }

void place_builtin_variables() {
    uint32_t bound = sys.AreaTop;
    for (int k = 0; k < builtin_variable_count; ++k) {
        // With AreaTop at 1000, record 0 gets 996 and record 1 gets 992.
        DataRecord* r = template_record(k);
        bound -= r->Size;
        r->Addr = bound;
        // Both counters are added to, not set, so DataLow matches the lowest block only if
        // DataUsed was 0 on entry.
        sys.DataUsed += r->Size;
        sys.DdirUsed += 16;
    }
    sys.DataHigh = sys.AreaTop;
    sys.DataLow = sys.AreaTop - sys.DataUsed;
    sys.StringHigh = sys.AreaTop;
    sys.StringLow = sys.CodeBase;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(sys.DdirArea)), data_template, data_template_size);
}

uint32_t builtin_variables_size() {
    uint32_t size = 0;
    for (const BuiltinVariableInfo& v : builtin_variable_info) size += v.size;
    return size;
}

uint32_t variable_block(int k) {
    auto* records = reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea));
    return records[k].Addr;
}

// Needs the records placed first, and a block of at least 16 + max_length + 1 bytes; the size is
// not checked here.
void init_string_variable(int k, uint32_t max_length) {
    auto* header = reinterpret_cast<StringHeader*>(uintptr_t(variable_block(k)));
    header->length = 0;
    header->max_length = max_length;
    header->owner = -1;
    header->growth_step = 0;
    header->word_number = 0;
    reinterpret_cast<char*>(header + 1)[0] = 0;
}

}  // namespace kalvo
