/*
 * Prints the system's tables as fixed-column text, straight from memory and without changing them.
 * The sys variables give each table's address. The vocabulary and word listings walk their records
 * until an end mark, whereas the data directory and cross-reference listings stop at a size or
 * count held in sys. Record offsets count from the start of their table, and adding the table's
 * address gives the second number shown for word and data records.
 */
#include "tools/table_listings.h"

#include "console/console_output.h"
#include "console/number_words.h"
#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tools/cross_reference.h"
#include "tools/listing_text.h"

namespace kalvo {
namespace {

// Shared by .voc and .nia. Their headings are literal text, so a new width means respacing both.
constexpr int name_column_width = 34;

// Reads the place where an end mark would stand, so that the loops can test it before they treat
// the address as a record.
int32_t first_dword(uint32_t address) { return *reinterpret_cast<const int32_t*>(uintptr_t(address)); }

// The bool parameter turns a masked attribute into true whatever the position of its bit.
void print_yes_no(bool yes) {
    console_emit(yes ? 'Y' : 'n');
    console_spaces(3);
}

// Starts its own line instead of ending it, which is why the .ddir heading has no line break at
// its end.
void print_data_record(uint32_t offset) {
    const DataRecord& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + offset));
    console_cr();
    print_hex8_blank(offset);
    print_hex8_blank(sys.DdirArea + offset);
    print_hex8_blank(uint32_t(r.NxtFreed));
    print_hex8_blank(r.WordNb);
    print_hex8_blank(r.Size);
    print_hex8_blank(r.Addr);
    console_spaces(2);
    // The flag columns show the masked bit itself, not 0 or 1, so a set flag appears as the value
    // of its mask.
    print_hex_blank(r.Flags & data_flag::marked, 2);
    console_spaces(4);
    print_hex_blank(r.Flags & data_flag::reclaimed, 2);
    console_spaces(4);
    print_hex_blank(r.Thread, 2);
    console_spaces(4);
    print_hex_blank(r.Flags & data_flag::automatic, 2);
    console_spaces(2);
    print_hex_blank(r.Flags & data_flag::dynamic, 2);
}

// "Record " position ": " number, five to a line.
void print_index(uint32_t& (*entry)(uint32_t)) {
    // The caller passes the accessor of one index, so the same loop serves both orders. Lines
    // break after positions 4, 9, 14 and so on.
    for (uint32_t p = 0; p < sys.CrossRefAllocated; ++p) {
        console_type("Record ");
        print_hex_digits(p, 2);
        console_type(": ");
        print_hex_digits(entry(p), 4);
        console_spaces(5);
        if (p % 5 == 4) console_cr();
    }
}

}  // namespace

void word_dot_voc() {
    console_type("\r\nNo       Name                             Father   Brother  LastWord WordsNb\r\n");
    // Only the mark ends this loop; NbVocs is not consulted. Code that adds or removes
    // vocabularies must therefore keep a mark right behind the last record.
    for (uint32_t off = 0; first_dword(sys.VocArea + off) != voc_end_mark; off += sizeof(VocRecord)) {
        const VocRecord& v = *voc_record(off);
        print_hex8_blank(sys.VocArea + off);
        print_padded(v.Name, name_column_width);
        print_hex8_blank(uint32_t(v.Father));
        print_hex8_blank(uint32_t(v.LastWord));
        print_hex8_blank(v.WordsNb);
        console_cr();
    }
}

void word_dot_nia() {
    console_type(
        "\r\nNb       No       Name                            Imm Syst VocPtr   PrevWord NextWord Code     Size "
        "Uses\r\n");
    // Starts at offset 0, so the system's own words are listed as well, and it depends on its end
    // mark just as .voc does.
    for (uint32_t off = 0; first_dword(sys.NiaArea + off) != nia_end_mark; off += sizeof(WordRecord)) {
        const WordRecord& r = *word_record(off);
        print_hex8_blank(off);
        print_hex8_blank(sys.NiaArea + off);
        print_padded(r.Name, name_column_width);
        print_yes_no(r.Attributes & attr::immediate);
        print_yes_no(r.Attributes & attr::system);
        print_hex8_blank(r.VocPtr);
        print_hex8_blank(uint32_t(r.PrevWord));
        print_hex8_blank(uint32_t(r.NextWord));
        print_hex8_blank(r.Code);
        print_hex_blank(r.Size, 4);
        print_hex_blank(r.Uses, 4);
        console_cr();
    }
}

void word_dot_cda() {
    console_type("StartAddr = ");
    print_hex8_blank(sys.CodeBase);
    console_type("  Size = ");
    print_hex8_blank(sys.CodeHere);
    console_cr();
}

void word_dot_ddir() {
    console_type("\r\nDDIR:  StartAddr = ");
    print_hex8_blank(sys.DdirArea);
    console_type("  Size = ");
    print_hex8_blank(sys.DdirUsed);
    console_type("  First freed = ");
    print_hex8_blank(sys.DdirFreeList);
    console_type("   Bounds: ");
    print_hex8_blank(sys.DataLow);
    print_hex8_blank(sys.DataHigh);
    console_type("\r\n DDA:  StartAddr = ");
    // The data area grows downward, so this start address is its upper end; the data lie in the
    // DataUsed bytes below it.
    print_hex8_blank(sys.AreaTop);
    console_type("  Size = ");
    print_hex8_blank(sys.DataUsed);
    console_type("    Init size = ");
    print_hex8_blank(sys.DataSystemUsed);
    console_type("  Salvage = ");
    print_hex8_blank(salvage_count());
    console_type("\r\nNb       Addr     NxtFreed WordNb   Size     Addr     Mark? Deld? Thread Auto? Dyna?");
    // Begins behind the system's own records, so only those added since are listed. When nothing
    // was added, the heading stands alone.
    for (uint32_t off = sys.DdirSystemUsed; off < sys.DdirUsed; off += sizeof(DataRecord)) print_data_record(off);
}

void word_dot_cref() {
    console_cr();
    console_type("First freed record : ");
    print_hex8_blank(sys.CrossRefFirstFree);
    console_spaces(3);
    print_hex8_blank(sys.CrossRefAllocated);
    console_type(" total records   ");
    print_hex8_blank(sys.CrossRefUsed);
    console_type("Records :\r\n");
    // The totals above come from sys alone; the records and indexes below are read only once this
    // test has passed.
    if (!cross_references_present()) return;
    // Runs to CrossRefAllocated, while winf's search stops at CrossRefUsed. Where the two differ,
    // this listing also shows slots that winf never visits.
    for (uint32_t n = 0; n < sys.CrossRefAllocated; ++n) {
        const CrossRefRecord& r = cross_reference_record(n);
        console_type("Record ");
        print_hex_blank(n, 2);
        console_type(": ");
        print_hex_blank(r.caller, 4);
        print_hex_blank(r.called, 4);
        print_hex_blank(r.count, 4);
        console_spaces(2);
        // Four records to a line: the break follows records 3, 7, 11 and so on.
        if (n % 4 == 3) console_cr();
    }
    console_type("\r\n\r\nIndex table on (Callers, Calleds) :\r\n");
    print_index(caller_index);
    console_type("\r\n\r\nIndex table on (Calleds, Callers) :\r\n");
    print_index(called_index);
}

}  // namespace kalvo
