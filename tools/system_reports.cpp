/*
 * Reports memory use, built-in limits and the protected-mode value on the console. The memory
 * figures are computed on the spot from the shared sys variables, which these words read and do
 * not change. word_mem passes each area through print_area with a percentage, while word_limits
 * prints fixed tables through print_limits. The one setting changed is the number base, by
 * word_limits.
 */
#include "tools/system_reports.h"

#include "console/console_output.h"
#include "console/number_words.h"
#include "data/data_dictionary.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/process/process.h"
#include "tools/cross_reference.h"
#include "tools/listing_text.h"

namespace kalvo {
namespace {

constexpr uint32_t cross_reference_area_size = cross_reference_records_max * sizeof(CrossRefRecord);

// The gap between the end of the code, CodeBase + CodeHere, and the lowest data byte, AreaTop -
// DataUsed. Code and data share this gap, so growth of either one lowers the result.
uint32_t memory_free() { return sys.AreaTop - sys.DataUsed - (sys.CodeBase + sys.CodeHere); }

// amount × 100 / whole; a whole of 0 (no free memory left) counts as 1.
int32_t percentage(uint64_t amount, uint64_t whole) {
    // The 64-bit amount keeps the product from overflowing: 50,000,000 × 100 no longer fits 32
    // bits. The division truncates, so 199 of 200 gives 99.
    return int32_t(amount * 100 / (whole == 0 ? 1 : whole));
}

// end is the last byte of the area, not the one after it, so callers pass start + size - 1.
void print_area(const char* label, uint32_t start, uint32_t end, const char* kind, uint32_t amount,
                int32_t percent) {
    console_type("\r\n");
    console_type(label);
    console_type("Area = ");
    print_hex8_blank(start);
    console_type("- ");
    print_hex8_blank(end);
    console_type(kind);
    print_hex8_blank(amount);
    console_type(" (");
    print_right(percent, 2);
    console_type("%)");
}

// One printed line. The values in the tables below are literals, not taken from the constants that
// set the limits, so a changed limit has to be entered here too.
struct Limit {
    const char* label;
    int32_t value;
};

constexpr Limit interpreter_limits[] = {
    {"Size of FIFO used by keyboard it handler", 32},
    {"Max size of a word name", 32},
    {"Max line length that can be treated by interpret", 255},
    {"Max nb of threads", 32},
    {"Max nb of int on parameters stack", 16},
    {"Max nb of definitions (included on-line words)", 2000},
    {"Max nb of cross word references", 5000},
    {"Max nb of vocabularies", 50},
    {"Max nb of global variables", 1536},
    {"Max nb of automatic variables", 24},
    {"Max length for a filename (path + filename)", 63},
    {"Max nb of nested load files", 5},
    {"Max nb of nested control structures", 24},
    {"Max nb of nested DO..ENDDO loops", 5},
    {"Max nb of nested CASE..ENDCASE structures", 5},
};
constexpr Limit serial_limits[] = {
    {"Max nb of handled serial IT", 8},
    {"Max nb of definable packets", 10},
    {"Max nb of chars to define a packet", 4},
};
constexpr Limit editor_limits[] = {
    {"Max line length", 132},
    {"Max nb open files", 40},
};

// Taking the array by reference lets the compiler deduce n, so a row can be added to a table
// without keeping a count.
template <size_t n>
void print_limits(const char* heading, const Limit (&limits)[n]) {
    constexpr int label_width = 54;
    console_type(heading);
    for (const Limit& l : limits) {
        console_spaces(3);
        print_padded(l.label, label_width);
        print_right(l.value, 6);
        console_cr();
    }
}

}  // namespace

// Subtracting the system's own share leaves what the program added. The DUST part appears only
// when there is something to recover.
void word_infos() {
    console_type("\r\nCode size :");
    print_right(int32_t(sys.CodeHere - sys.SystemCodeEnd), 9);
    console_type("\r\nData size :");
    print_right(int32_t(sys.DataUsed - sys.DataSystemUsed), 9);
    if (uint32_t salvage = salvage_count()) {
        console_type("  (recoverable with DUST:");
        print_right(int32_t(salvage), 9);
        console_type(")");
    }
}

void word_mem() {
    print_area("            Vocabulary: ", sys.VocArea, sys.VocArea + voc_area_size - 1, "   Used = ",
               sys.NbVocs * sizeof(VocRecord), percentage(sys.NbVocs * sizeof(VocRecord), voc_area_size));
    print_area("      Names Infos Area: ", sys.NiaArea, sys.NiaArea + nia_area_size - 1, "   Used = ", sys.NiaUsed,
               percentage(sys.NiaUsed, nia_area_size));
    // Bytes are printed but records are compared; the ratio is the same because both sides would
    // be multiplied by the record size.
    print_area("Words cross references: ", sys.CrossRefWords, sys.CrossRefWords + cross_reference_area_size - 1,
               "   Used = ", sys.CrossRefAllocated * sizeof(CrossRefRecord),
               percentage(sys.CrossRefAllocated, cross_reference_records_max));
    // Unlike the three areas above, the end shown here is that of the used part, while the
    // percentage is still taken of the full ddir_area_size.
    print_area("   Data Directory Area: ", sys.DdirArea, sys.DdirArea + sys.DdirUsed - 1, "   Used = ", sys.DdirUsed,
               percentage(sys.DdirUsed, ddir_area_size));
    // For code and data the percentage is relative to the free memory, not to an area size, so it
    // can pass 100: 3 MB of code with 1 MB free shows 300.
    print_area("        Code Dict Area: ", sys.CodeBase, sys.CodeBase + sys.CodeHere - 1, "   Size = ", sys.CodeHere,
               percentage(sys.CodeHere, memory_free()));
    console_type("  InitSize = ");
    print_hex8_blank(sys.SystemCodeEnd);
    // The data grow downward from AreaTop: the area runs from DataLow to the
    // byte below AreaTop.
    print_area("        Data Dict Area: ", sys.AreaTop - sys.DataUsed, sys.AreaTop - 1, "   Size = ", sys.DataUsed,
               percentage(sys.DataUsed, memory_free()));
    console_type("  InitSize = ");
    print_hex8_blank(sys.DataSystemUsed);
    console_cr();
}

void word_limits() {
    // Set before the first table is printed and not put back afterwards, unlike in winf.
    variable_cell(var_base) = 10;
    console_cr();
    print_limits("KALVO interpret / compiler:\r\n", interpreter_limits);
    print_limits("Serial:\r\n", serial_limits);
    print_limits("QUILLET editor:\r\n", editor_limits);
}

void word_pmode() {
    push_param(platform::extender_mode);
    check_overflow();
}

}  // namespace kalvo
