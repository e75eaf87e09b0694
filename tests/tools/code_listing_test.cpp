// .dis: the listing's form, each decoding table on code made for it, and
// every instruction that it decodes in the system's own code and in
// compiled words checked against objdump's reading of the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "tests/support/disassembly.h"
#include "tests/support/tools_session.h"
#include "tools/code_listing.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Always eight digits with leading zeros, the form in which .dis prints addresses: 0x1A2B becomes
// "00001A2B".
std::string hex8(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08X", v);
    return s;
}

// The listing lines of a word's code: "address: text".
std::vector<std::string> listed(ToolsSession& s, const char* name) {
    // Runs .dis on the name, checks and drops the warning at the head of the output, and cuts the
    // remainder at its line breaks.
    std::string out = s.out(std::string(".dis ") + name);
    const std::string warning = "\r\nWarning: .DIS is not yet finished...\r\n";
    EXPECT_EQ(out.substr(0, warning.size()), warning);
    std::vector<std::string> lines;
    // A line break comes before each listing line, not after it, so at always stands on a break
    // and the last line ends with the output.
    for (size_t at = warning.size(); at < out.size();) {
        EXPECT_EQ(out.substr(at, 2), "\r\n");
        size_t end = out.find("\r\n", at + 2);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

TEST(Dis, EachTableOnCodeMadeForIt) {
    ToolsSession s;
    // The base governs how .dis prints operands. The bytes between [[ and ]] are hexadecimal
    // without it, as the branch test below shows.
    s.line("hex");
    s.line(": plain [[ 90 99 9C 9D 60 61 0E 1F AD CC ]] ;");
    // The bytes cover the one-byte register forms, then moves of 1, 4 and 2 bytes. Multi-byte
    // numbers are stored low byte first, so 78 56 34 12 is 12345678.
    s.line(": regs [[ 50 5B 41 4F 93 B0 7F B4 01 B8 78 56 34 12 BA FF FF FF FF 66 B8 34 12 66 50 ]] ;");
    s.line(": unknown [[ 8B 06 66 8B ]] ;");
    // The ten bytes are one instruction each, so the addresses rise by one. With the RET they make
    // 11, and one NOP fills up to 12.
    const uint32_t p = s.word("plain").Code;
    EXPECT_EQ(listed(s, "plain"),
              (std::vector<std::string>{
                  hex8(p) + ": NOP", hex8(p + 1) + ": CDQ", hex8(p + 2) + ": PUSHFD", hex8(p + 3) + ": POPFD",
                  hex8(p + 4) + ": PUSHAD", hex8(p + 5) + ": POPAD", hex8(p + 6) + ": PUSH_CS",
                  hex8(p + 7) + ": POP_DS", hex8(p + 8) + ": LODSD", hex8(p + 9) + ": INT3", hex8(p + 10) + ": RET",
                  // the padding to a multiple of 4
                  hex8(p + 11) + ": NOP"}));
    const uint32_t r = s.word("regs").Code;
    std::vector<std::string> regs = listed(s, "regs");
    ASSERT_GE(regs.size(), 11u);
    // Only the 11 instructions written above are compared; the return and the padding after them
    // are left out. The offsets follow the lengths: MOV EAX at 9 takes five bytes, so MOV EDX
    // stands at 14. FFFFFFFF is listed as -1.
    EXPECT_EQ(std::vector<std::string>(regs.begin(), regs.begin() + 11),
              (std::vector<std::string>{
                  hex8(r) + ": PUSH    EAX", hex8(r + 1) + ": POP     EBX", hex8(r + 2) + ": INC     ECX",
                  hex8(r + 3) + ": DEC     EDI", hex8(r + 4) + ": XCHG    EAX, EBX", hex8(r + 5) + ": MOV     AL, 7F",
                  hex8(r + 7) + ": MOV     AH, 1", hex8(r + 9) + ": MOV     EAX, 12345678",
                  hex8(r + 14) + ": MOV     EDX, -1", hex8(r + 19) + ": MOV     AX, 1234",
                  hex8(r + 23) + ": PUSH    AX"}));
    // Unknown bytes, one at a time, and the prefix before one of them; the
    // byte after an unknown one is read as an instruction of its own.
    const uint32_t u = s.word("unknown").Code;
    // The 66 and the 8B after it make one line of two bytes, which is why the addresses go from u
    // + 2 to u + 4. Four bytes and the RET make five, and three NOPs fill up to eight.
    EXPECT_EQ(listed(s, "unknown"),
              (std::vector<std::string>{hex8(u) + ": [8B]", hex8(u + 1) + ": PUSH_ES", hex8(u + 2) + ": [8B]",
                                        hex8(u + 4) + ": RET", hex8(u + 5) + ": NOP", hex8(u + 6) + ": NOP",
                                        hex8(u + 7) + ": NOP"}));
    s.line("decimal");
    std::vector<std::string> in_decimal = listed(s, "regs");
    // Only the operand follows the base; the address stays hexadecimal.
    EXPECT_EQ(in_decimal[7], hex8(r + 9) + ": MOV     EAX, 305419896");
}

TEST(Dis, BranchesNameTheWordOrShowTheTarget) {
    ToolsSession s;
    s.line(": a 1 ;");
    // A displacement counts from the end of its instruction. EB FC stands at b + 5 and ends at b +
    // 7, and FC is -4, so it goes to b + 3. 74 02 ends at b + 9 and goes to b + 11. The branches
    // with displacement 00 go to the instruction after them.
    s.line(": br a [[ EB FC 74 02 77 00 72 00 73 00 76 00 0F 84 00 00 00 10 ]] a ;");
    const uint32_t b = s.word("br").Code;
    std::vector<std::string> lines = listed(s, "br");
    // The call takes 5 bytes, the written bytes 18 and the closing jump 5. That makes 28, already
    // a multiple of 4, so no NOP follows.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], hex8(b) + ": CALL    a");
    EXPECT_EQ(lines[1], hex8(b + 5) + ": JMP     " + hex8(b + 3)) << "backward: below its own address";
    EXPECT_EQ(lines[2], hex8(b + 7) + ": JZ      " + hex8(b + 11));
    EXPECT_EQ(lines[3], hex8(b + 9) + ": JA      " + hex8(b + 11));
    EXPECT_EQ(lines[4], hex8(b + 11) + ": JB      " + hex8(b + 13));
    EXPECT_EQ(lines[5], hex8(b + 13) + ": JAE     " + hex8(b + 15));
    EXPECT_EQ(lines[6], hex8(b + 15) + ": JBE     " + hex8(b + 17));
    // A 4-byte target in no word's code shows its address.
    EXPECT_EQ(lines[7], hex8(b + 17) + ": JZ      " + hex8(b + 23 + 0x10000000));
    EXPECT_EQ(lines[8], hex8(b + 23) + ": JMP     a") << "the tail call";
}

// The warning is printed before the name is read, so it appears even when no name follows.
TEST(Dis, BadNames) {
    ChildRun none = lines_in_child({".dis"});
    expect_error(none, err_no_word_name);
    EXPECT_NE(none.output.find("Warning: .DIS is not yet finished..."), std::string::npos);
    expect_error(lines_in_child({".dis nosuch"}), err_word_not_defined, "nosuch");
    expect_error(lines_in_child({": x .dis ;"}), err_not_compilable, ".dis");
}

// ---- Against objdump --------------------------------------------------

// objdump's names for the instructions without operands.
const std::map<std::string, std::string> objdump_plain = {
    {"AAA", "aaa"},   {"AAS", "aas"},       {"CBW", "cwde"},   {"CDQ", "cdq"},       {"CLC", "clc"},
    {"CLD", "cld"},   {"CLI", "cli"},       {"CMC", "cmc"},    {"DAA", "daa"},       {"DAS", "das"},
    {"HLT", "hlt"},   {"INT3", "int3"},     {"INTO", "into"},  {"IRET", "iret"},     {"LAHF", "lahf"},
    {"LEAVE", "leave"}, {"LODSD", "lods eax,DWORD PTR ds:[esi]"}, {"NOP", "nop"}, {"RET", "ret"},
    {"SAHF", "sahf"}, {"STC", "stc"},       {"STD", "std"},    {"STI", "sti"},       {"WAIT", "fwait"},
    {"PUSH_CS", "push cs"}, {"PUSH_DS", "push ds"}, {"PUSH_ES", "push es"}, {"PUSH_SS", "push ss"},
    {"POP_DS", "pop ds"}, {"POP_ES", "pop es"}, {"POP_SS", "pop ss"}, {"PUSHAD", "pusha"},
    {"POPAD", "popa"}, {"PUSHFD", "pushf"}, {"POPFD", "popf"},
};
// These mnemonics take a target, which objdump_form has to move to the new address. objdump writes
// je where .dis writes JZ.
const std::map<std::string, std::string> objdump_branch = {
    {"JMP", "jmp"}, {"CALL", "call"}, {"JA", "ja"}, {"JAE", "jae"}, {"JB", "jb"}, {"JBE", "jbe"}, {"JZ", "je"},
};

// The cast matters because tolower is undefined for negative values, which a plain char can hold.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text is what .dis printed. The bytes themselves are not kept but read again from address, so
// the code must still be in place then.
struct Decoded {
    uint32_t address, length;
    std::string text;
};

// What objdump prints for an instruction that .dis decoded, placed at
// new_address; empty where the two readings do not overlap (the prefixes
// 66 and 67 outside the register family, LOCK, which objdump joins to what
// follows, XCHG with 66, whose text keeps EAX).
std::string objdump_form(const Decoded& d, uint32_t new_address) {
    // Code addresses are 32-bit numbers that point into this process's own memory, so they can be
    // read directly.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(uintptr_t(d.address));
    bool size_prefix = bytes[0] == 0x66, address_prefix = bytes[0] == 0x67;
    std::istringstream in(d.text);
    std::string mnemonic;
    in >> mnemonic;
    // An empty result tells Comparison::add to leave the instruction out of the stream altogether.
    if (address_prefix || mnemonic == "LOCK") return "";
    if (auto p = objdump_plain.find(mnemonic); p != objdump_plain.end()) return size_prefix ? "" : p->second;
    if (auto b = objdump_branch.find(mnemonic); b != objdump_branch.end()) {
        if (size_prefix) return "";
        std::string target;
        in >> target;
        uint32_t old_target;
        // The target is either eight hex digits or a word's name. Printing the scanned number
        // again tells them apart: a name such as "DEADLINE" scans as DEAD, which comes back as
        // "0000DEAD" and so counts as a name.
        if (target.size() == 8 && std::sscanf(target.c_str(), "%8X", &old_target) == 1 &&
            hex8(old_target) == target) {
        } else {
            // A name: the word whose code holds the target must carry it.
            const uint8_t* after = bytes + d.length;
            // A two-byte branch keeps a signed 8-bit displacement in its last byte; the longer
            // forms keep 32 bits in their last four.
            int32_t displacement = d.length == 2 ? int8_t(after[-1]) : *reinterpret_cast<const int32_t*>(after - 4);
            old_target = d.address + d.length + uint32_t(displacement);
            int32_t w = word_containing(old_target);
            // The returned text can equal nothing that objdump prints, so a wrong name shows up as
            // a failure with the name in it.
            if (w < 0 || target != word_record(uint32_t(w))->Name) return "<" + target + " is not the target's word>";
        }
        char text[64];
        // The bytes are copied unchanged, so the target moves as far as the instruction does. A JZ
        // whose target lies 4 bytes past its start, placed at 0x20, must read "je 0x24". The
        // unsigned sum wraps for targets before the start of the stream, as 32-bit addresses do.
        std::snprintf(text, sizeof text, "%s 0x%x", b->second.c_str(), old_target - d.address + new_address);
        return text;
    }
    // The register family: registers and numbers (printed in base 16).
    std::string rest;
    std::getline(in, rest);
    if (mnemonic == "XCHG") {
        if (size_prefix) return "";
        // objdump puts EAX last: "XCHG    EAX, EBX" becomes "xchg ebx,eax".
        return "xchg " + lower(rest.substr(rest.find(", ") + 2)) + ",eax";
    }
    std::string operands;
    size_t comma = rest.find(", ");
    // rest still begins with the blanks that align the operands, so the register runs from the
    // first non-blank to the comma, or to the end when there is no number.
    std::string reg = lower(rest.substr(rest.find_first_not_of(' '), comma == std::string::npos ? std::string::npos
                                                                                                 : comma - rest.find_first_not_of(' ')));
    operands = reg;
    if (comma != std::string::npos) {
        // A second letter l or h marks the 8-bit registers, al to bh; the wider ones have a, b, c,
        // d, s, x, p or i there.
        if (size_prefix && (reg[1] == 'l' || reg[1] == 'h')) return "";  // 66 before MOV r8, imm8
        // .dis may print a number with a minus sign where objdump prints the unsigned value: "MOV
        // EDX, -1" scans as 1, is negated to FFFFFFFF and gives "mov edx,0xffffffff". The scan is
        // in base 16, so the listing must have been made in that base.
        bool negative = rest[comma + 2] == '-';
        uint32_t value = 0;
        std::sscanf(rest.c_str() + comma + (negative ? 3 : 2), "%x", &value);
        if (negative) value = 0 - value;
        char number[16];
        std::snprintf(number, sizeof number, "0x%x", value);
        operands += std::string(",") + number;
    }
    return lower(mnemonic) + " " + operands;
}

// Decodes first .. last as .dis does and keeps every instruction that
// objdump reads the same way: its bytes go into one stream for objdump,
// with the text expected of it.
struct Comparison {
    // Instructions from many words stand here end to end. An entry of expected is added together
    // with its bytes, so entry i belongs to the i-th instruction that objdump reads.
    std::vector<uint8_t> stream;
    std::vector<std::pair<Decoded, std::string>> expected;

    void add(uint32_t first, uint32_t last) {
        // last is the address of the final byte, not the one after it.
        for (uint32_t at = first; at <= last;) {
            DecodedInstruction d = decode_instruction(at);
            Decoded one{at, d.length, d.text};
            at += d.length;
            // A bracketed text is a byte that .dis could not decode, so there is no reading to
            // compare.
            if (one.text[0] == '[') continue;
            // The present size of the stream is the offset at which this instruction will stand,
            // so the form is made before the bytes are appended.
            std::string form = objdump_form(one, uint32_t(stream.size()));
            if (form.empty()) continue;
            expected.push_back({one, form});
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(uintptr_t(one.address));
            stream.insert(stream.end(), bytes, bytes + one.length);
        }
    }

    std::vector<std::string> failures() const {
        std::vector<std::string> out;
        std::vector<std::string> read = disassemble(stream);
        // At most 20 mismatches are kept, because one instruction read with another length can
        // throw off all that follow it.
        for (size_t i = 0; i < expected.size() && out.size() < 20; ++i) {
            const auto& [d, form] = expected[i];
            std::string got = i < read.size() ? read[i] : "<nothing>";
            if (got != form)
                out.push_back(hex8(d.address) + " \"" + d.text + "\": objdump \"" + got + "\", expected \"" + form + "\"");
        }
        // Added even when the list is full, since a different count points to such a shift.
        if (read.size() != expected.size())
            out.push_back("objdump read " + std::to_string(read.size()) + " instructions, .dis " +
                          std::to_string(expected.size()));
        return out;
    }
};

TEST(DisAgainstObjdump, TheSystemsOwnCodeAndCompiledWords) {
    ToolsSession s;
    s.line(": a 1 ; : b a a 2 ; : c dup if a else b then 3 + ;");
    s.line(": d 0 10 0 do i + loop ; : e [[ 90 99 9C 9D 60 61 F8 F9 FC FD 0E 1E 06 16 1F 07 17 AD CC CE 9F 9E F5 ]] ;");
    // Numbers at the edges of their ranges are included: 00 and FF in a byte, 80000000 and 1 in
    // four bytes.
    s.line(": f [[ 27 2F 37 3F C9 98 40 47 48 4F 50 57 58 5F 91 97 B0 00 B7 FF B8 00 00 00 80 BF 01 00 00 00 ]] ;");
    // Forms with the prefix 66, then branches to themselves: FE is -2, the length of the branch.
    // The last displacement, F0 FF FF FF, is -16; it counts from offset 30 and so leads to offset
    // 14, the 72 FE.
    s.line(": g [[ 66 40 66 4F 66 57 66 58 66 BB 34 12 74 FE 72 FE 73 FE 76 FE 77 FE EB FE 0F 84 F0 FF FF FF ]] ;");
    // objdump_form scans operands in base 16, so the base must be set before anything is decoded.
    // It comes after the definitions, whose numbers are read in the base of the session.
    variable_cell(var_base) = 16;
    Comparison comparison;
    for (uint32_t w = 0; w < sys.NiaUsed; w += sizeof(WordRecord)) {
        const WordRecord& r = *word_record(w);
        // Records without a name, or whose code ends before it starts, give nothing to decode.
        if (r.Name[0] && r.CodeEnd >= r.Code) comparison.add(r.Code, r.CodeEnd);
    }
    for (const std::string& f : comparison.failures()) ADD_FAILURE() << f;
    // Without a lower bound the test would pass even if nearly everything were skipped.
    EXPECT_GT(comparison.expected.size(), 2000u) << "instructions compared";
    // Every table entry that objdump reads alike came up.
    std::map<std::string, int> seen;
    // Counts by objdump's mnemonic, the text up to the first space or all of it when there is
    // none.
    for (const auto& [d, form] : comparison.expected) seen[form.substr(0, form.find(' '))]++;
    // Looking up a mnemonic that never came up creates it with 0, which fails the check by name.
    for (const char* m : {"ret", "nop", "cdq", "pushf", "popf", "pusha", "popa", "lods", "int3", "into", "cwde",
                          "call", "jmp", "je", "ja", "jae", "jb", "jbe", "push", "pop", "inc", "dec", "xchg", "mov"})
        EXPECT_GT(seen[m], 0) << m;
}

}  // namespace
