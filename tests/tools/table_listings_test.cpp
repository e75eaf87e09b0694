// The listings of the system's tables, byte for byte: .voc, .nia, .cda,
// .ddir and .cref, and .which's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kernel/data_records.h"
#include "kernel/forth_stack.h"
#include "tests/support/tools_session.h"
#include "tools/cross_reference.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Compares what the listing words print with text rebuilt from the live kernel tables. A test
// opens a session, defines a few words, captures a listing and sets it beside values read from the
// records that sys locates, so addresses may change while the layout stays fixed. hex, hex8 and
// padded produce the column formats, and lines_of cuts the output into rows that tests index by
// record number. hex keeps the last `digits` characters, so a wider value loses its high digits:
// 12345h in four digits gives 2345.
std::string hex(uint32_t v, int digits) {
    char s[16];
    std::snprintf(s, sizeof s, "%0*X", digits, v);
    return std::string(s).substr(std::string(s).size() - size_t(digits));
}
std::string hex8(uint32_t v) { return hex(v, 8) + " "; }
// The name may have at most 34 characters; beyond that the unsigned subtraction wraps round to a
// huge count.
std::string padded(const std::string& name) { return name + std::string(34 - name.size(), ' '); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // The <= lets a text that ends in a line end yield a last empty string: "a\r\n" gives "a" and
    // "". An unfinished last line is kept too, and an empty text gives one empty string.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(TableListings, VocListsEveryVocabularyRecord) {
    ToolsSession s;
    s.line("vocabulary mine");
    std::string out = s.out(".voc");
    std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 11u) << out;  // "", the header, 8 records, ""
    EXPECT_EQ(lines[1], "No       Name                             Father   Brother  LastWord WordsNb");
    const VocRecord& root = *voc_record(0);
    // Record n is on lines[n + 2], after the empty string and the header. The word count 1B0h is a
    // literal, so a change in the number of words counted for this vocabulary has to be made here
    // as well.
    EXPECT_EQ(lines[2], hex8(sys.VocArea) + padded("kalvo") + "FFFFFFFF " + hex8(uint32_t(root.LastWord)) +
                            "000001B0 ");
    const VocRecord& mine = *voc_record(7 * 45);
    // Records are 45 bytes apart, which puts the eighth at 7 * 45. The second value after the name
    // is LastWord, so the -1 of a vocabulary without words prints as FFFFFFFF, followed by a count
    // of zero.
    EXPECT_EQ(lines[9], hex8(sys.VocArea + 7 * 45) + padded("mine") + "00000000 FFFFFFFF 00000000 ");
    EXPECT_EQ(mine.LastWord, -1);
    EXPECT_EQ(lines[10], "");
}

TEST(TableListings, NiaListsEveryWordRecordUpToTheEndMark) {
    ToolsSession s;
    s.line(": sq dup * ;");
    s.line(": quad sq sq immediate ;");
    std::string out = s.out(".nia");
    std::vector<std::string> lines = lines_of(out);
    // NiaUsed is in bytes and a record takes 84. The other 3 strings are the empty one before the
    // header, the header and the empty one at the end.
    ASSERT_EQ(lines.size(), 3 + sys.NiaUsed / 84) << out.substr(0, 400);
    EXPECT_EQ(lines[1],
              "Nb       No       Name                            Imm Syst VocPtr   PrevWord NextWord Code     Size "
              "Uses");
    const WordRecord& quit = *word_record(0);
    EXPECT_EQ(lines[2], "00000000 " + hex8(sys.NiaArea) + padded("quit") + "n   Y   00000000 FFFFFFFF " +
                            hex8(uint32_t(quit.NextWord)) + hex8(quit.Code) + hex(quit.Size, 4) + " 0000 ");
    uint32_t sq = s.offset("sq"), quad = s.offset("quad");
    const WordRecord& q = *word_record(quad);
    // A word's offset divided by 84 is its record number, hence its row. quad is the newest word:
    // it links back to sq and has FFFFFFFF as its next word.
    EXPECT_EQ(lines[2 + quad / 84], hex8(quad) + hex8(sys.NiaArea + quad) + padded("quad") + "Y   n   00000000 " +
                                        hex8(sq) + "FFFFFFFF " + hex8(q.Code) + hex(q.Size, 4) + " 0000 ");
    // The two uses are the two calls compiled into quad.
    EXPECT_NE(lines[2 + sq / 84].find(hex(word_record(sq)->Size, 4) + " 0002 "), std::string::npos)
        << lines[2 + sq / 84];
}

TEST(TableListings, CdaShowsTheCodeArea) {
    ToolsSession s;
    EXPECT_EQ(s.out(".cda"), "StartAddr = " + hex8(sys.CodeBase) + "  Size = " + hex8(sys.CodeHere) + "\r\n");
}

TEST(TableListings, DdirShowsTheUsersRecordsAndTheirFlags) {
    ToolsSession s;
    s.line("variable v variable w");
    std::string out = s.out(".ddir");
    std::string head = "\r\nDDIR:  StartAddr = " + hex8(sys.DdirArea) + "  Size = " + hex8(sys.DdirUsed) +
                       "  First freed = " + hex8(sys.DdirFreeList) + "   Bounds: " + hex8(sys.DataLow) +
                       hex8(sys.DataHigh) + "\r\n DDA:  StartAddr = " + hex8(sys.AreaTop) + "  Size = " +
                       hex8(sys.DataUsed) + "    Init size = " + hex8(sys.DataSystemUsed) + "  Salvage = " +
                       hex8(sys.DataSalvageCount) +
                       "\r\nNb       Addr     NxtFreed WordNb   Size     Addr     Mark? Deld? Thread Auto? Dyna?";
    // Fatal, because substr below throws if the output is shorter than the expected head.
    ASSERT_EQ(out.substr(0, head.size()), head);
    std::string records = out.substr(head.size());
    uint32_t first = sys.DdirSystemUsed;
    // Each record starts with its own line end and none follows the last, so counting newlines
    // counts the 16-byte records from the end of the system's part onward.
    EXPECT_EQ((sys.DdirUsed - first) / 16, uint32_t(std::count(records.begin(), records.end(), '\n')));
    const DataRecord& v = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + first));
    std::string line = "\r\n" + hex8(first) + hex8(sys.DdirArea + first) + "FFFFFFFF " + hex8(v.WordNb) +
                       "00000004 " + hex8(v.Addr) + "  00     00     00     00   00 ";
    EXPECT_EQ(records.substr(0, line.size()), line);
    // WordNb holds a record number, while offset gives bytes, hence the division by 84.
    EXPECT_EQ(v.WordNb, s.offset("v") / 84);
}

// After removals the freed records show FFFF, and the indexes hold what
// they hold, stale entries past the used ones included.
TEST(TableListings, CrefAfterReferencesAreFreed) {
    ToolsSession s;
    s.line(": a ; : b a a ; : c a b ;");  // records 0 (b,a,2), 1 (c,a,1), 2 (c,b,1)
    uint32_t a = s.offset("a"), b = s.offset("b"), c = s.offset("c");
    s.line("forget c");                    // frees 1 then 2
    // The free list runs from record 2 to record 1: a freed record keeps the number of the next
    // one in its first field, and FFFF ends the list. The total of 3 includes freed records, and 1
    // is still in use. In both indexes only entry 0 is live; the rest fits closing the gap left by
    // record 1, which turns 0 1 2 into 0 2 2, and then shortening the used part.
    std::string expected =
        "\r\nFirst freed record : 00000002    00000003  total records   00000001 Records :\r\n"
        "Record 00 : " + hex(b, 4) + " " + hex(a, 4) + " 0002   " +
        "Record 01 : FFFF FFFF FFFF   "
        "Record 02 : 0001 FFFF FFFF   "
        "\r\n\r\nIndex table on (Callers, Calleds) :\r\n"
        "Record 00: 0000     Record 01: 0002     Record 02: 0002     "
        "\r\n\r\nIndex table on (Calleds, Callers) :\r\n"
        "Record 00: 0000     Record 01: 0002     Record 02: 0002     ";
    (void)c;
    EXPECT_EQ(s.out(".cref"), expected);
    // The next reference takes the record freed last.
    s.line(": d b ;");
    std::string again = s.out(".cref");
    // Record 2 is reused, so the list now starts at 1 and the total stays 3 while the records in
    // use rise to 2.
    EXPECT_NE(again.find("First freed record : 00000001    00000003  total records   00000002 "), std::string::npos)
        << again;
    EXPECT_NE(again.find("Record 02 : " + hex(s.offset("d"), 4) + " " + hex(b, 4) + " 0001   "), std::string::npos)
        << again;
}

TEST(TableListings, CrefBreaksTheLinesOfRecordsAndIndexes) {
    ToolsSession s;
    // f refers to five different words, which gives records 00 to 04 and fills one index row
    // exactly. The row's own line end then comes before the two that precede the next title.
    s.line(": a ; : b ; : c ; : d ; : e ; : f a b c d e ;");
    std::string out = s.out(".cref");
    // Five records: a line end after the fourth; five index entries a line.
    EXPECT_NE(out.find("0001   \r\nRecord 04 : "), std::string::npos) << out;
    EXPECT_NE(out.find("Record 04: 0004     \r\n\r\n\r\nIndex table on (Calleds"), std::string::npos) << out;
}

TEST(TableListings, WhichNamesTheWordACallLandsIn) {
    ToolsSession s;
    s.line(": a 1 ; : b a 2 ;");  // a call, not the jump of a tail call
    const WordRecord& b = s.word("b");
    // E8 is the x86 near call opcode. The lookup below depends on b's code starting with a call,
    // so this is checked first.
    ASSERT_EQ(*reinterpret_cast<const uint8_t*>(uintptr_t(b.Code)), 0xE8);
    s.line("' b .which");
    uint32_t name = uint32_t(param(0));
    EXPECT_STREQ(reinterpret_cast<const char*>(uintptr_t(name)), "a");
    // The string's 16-byte header lies directly before its characters.
    const auto* header = reinterpret_cast<const StringHeader*>(uintptr_t(name) - 16);
    EXPECT_EQ(header->length, 1u);
    EXPECT_EQ(header->max_length, 1u);
    EXPECT_EQ(header->owner, -1);
    // type takes the string that .which left on the stack, which shows that the result can be used
    // as an ordinary string.
    EXPECT_EQ(s.out("type"), "a");
    // A call whose target lies in no word: the bytes after a's push.
    s.line("' a .which");
    EXPECT_EQ(param(0), -1);
}

}  // namespace
