/*
 * Turns machine code into text one instruction at a time. word_dot_dis walks a word's code and
 * lets decode_instruction say how far to step. That function takes off a prefix, tries the three
 * tables in turn, each giving a text and a length, and falls back to one bracketed byte. All text
 * goes through Text, which writes straight into the result's fixed buffer. Operand numbers depend
 * on the current base.
 */
#include "tools/code_listing.h"

#include <cstring>

#include "console/console_output.h"
#include "console/number_conversion.h"
#include "console/number_words.h"
#include "dictionary/dictionary.h"
#include "kernel/builtin_variables.h"
#include "kernel/word_records.h"
#include "tools/word_info.h"

namespace kalvo {
namespace {

struct Plain {
    uint8_t opcode;
    const char* text;
};
// Searched before register_table, so 0x90 is listed as NOP and not as XCHG_EAX with EAX. The texts
// are printed as they stand: the underscore of PUSH_CS stays, as only the patterns of
// register_table give it a meaning.
constexpr Plain no_operand_table[] = {
    {0x37, "AAA"},     {0x3F, "AAS"},     {0x98, "CBW"},     {0x99, "CDQ"},     {0xF8, "CLC"},
    {0xFC, "CLD"},     {0xFA, "CLI"},     {0xF5, "CMC"},     {0x27, "DAA"},     {0x2F, "DAS"},
    {0xF4, "HLT"},     {0xCC, "INT3"},    {0xCE, "INTO"},    {0xCF, "IRET"},    {0x9F, "LAHF"},
    {0xC9, "LEAVE"},   {0xF0, "LOCK"},    {0xAD, "LODSD"},   {0x90, "NOP"},     {0xC3, "RET"},
    {0x9E, "SAHF"},    {0xF9, "STC"},     {0xFD, "STD"},     {0xFB, "STI"},     {0x9B, "WAIT"},
    {0x0E, "PUSH_CS"}, {0x1E, "PUSH_DS"}, {0x06, "PUSH_ES"}, {0x16, "PUSH_SS"}, {0x1F, "POP_DS"},
    {0x07, "POP_ES"},  {0x17, "POP_SS"},  {0x60, "PUSHAD"},  {0x61, "POPAD"},   {0x9C, "PUSHFD"},
    {0x9D, "POPFD"},
};

struct Branch {
    uint8_t opcode;
    uint8_t second;  // the second opcode byte after 0x0F, else 0
    uint8_t size;    // of the displacement
    const char* text;
};
// An entry whose second is not 0 must match two bytes: 0F 84 is a JZ, while 0F before another byte
// ends in the bracketed form.
constexpr Branch branch_table[] = {
    {0xEB, 0, 1, "JMP"}, {0xE9, 0, 4, "JMP"}, {0xE8, 0, 4, "CALL"}, {0x77, 0, 1, "JA"},  {0x73, 0, 1, "JAE"},
    {0x72, 0, 1, "JB"},  {0x76, 0, 1, "JBE"}, {0x74, 0, 1, "JZ"},   {0x0F, 0x84, 4, "JZ"},
};

struct Family {
    uint8_t opcode;  // low three bits clear
    bool byte_registers;
    // Printed character by character, but four characters stand for something: _ pads to the
    // operand column, r is the register, 1 and 4 are immediate operands of that many bytes (4
    // shrinks to two after prefix 66). Literal text must not contain them.
    const char* pattern;
};
constexpr Family register_table[] = {
    {0x40, false, "INC_r"},  {0x48, false, "DEC_r"},        {0x50, false, "PUSH_r"},   {0x58, false, "POP_r"},
    {0x90, false, "XCHG_EAX, r"}, {0xB0, true, "MOV_r, 1"}, {0xB8, false, "MOV_r, 4"},
};

// Indexed by the opcode's low three bits, so the order in these three tables is the processor's
// register numbering.
const char* const dword_registers[] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
const char* const word_registers[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
const char* const byte_registers[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};

constexpr uint32_t mnemonic_width = 8;

const uint8_t* bytes_at(uint32_t address) { return reinterpret_cast<const uint8_t*>(uintptr_t(address)); }

int32_t read_signed(uint32_t address, uint32_t size) {
    const uint8_t* b = bytes_at(address);
    if (size == 1) return int8_t(b[0]);
    if (size == 2) return int16_t(uint16_t(b[0] | b[1] << 8));
    int32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

// The text of one instruction, built as it would be printed.
class Text {
public:
    explicit Text(DecodedInstruction& d) : d_(d) { d_.text[0] = 0; }
    void put(const char* s) {
        size_t used = std::strlen(d_.text);
        // The bound leaves room for the NUL, so a long word name is cut once the text holds 79
        // characters.
        std::strncat(d_.text, s, sizeof d_.text - used - 1);
    }
    void put_char(char c) {
        char s[2] = {c, 0};
        put(s);
    }
    void pad_to(uint32_t column) {
        while (std::strlen(d_.text) < column && std::strlen(d_.text) + 1 < sizeof d_.text) put_char(' ');
    }
    void put_number(int32_t n) {  // as `.`
        char digits[40];
        int length = format_number(n, uint32_t(variable_cell(var_base)), digits);
        digits[length] = 0;
        put(digits);
    }
    void put_hex(uint32_t value, int digits) {  // as 08H. / 02H.
        char s[9];
        for (int i = digits - 1; i >= 0; --i, value >>= 4) s[i] = digit_char(value & 15);
        s[digits] = 0;
        put(s);
    }

private:
    DecodedInstruction& d_;
};

bool decode_branch(uint32_t at, bool operand_size, Text& text, uint32_t& length) {
    const uint8_t* b = bytes_at(at);
    for (const Branch& br : branch_table) {
        if (b[0] != br.opcode || (br.second && b[1] != br.second)) continue;
        uint32_t opcode_size = br.second ? 2 : 1;
        uint32_t size = br.size == 4 && operand_size ? 2 : br.size;
        // Displacements count from the end of the instruction. EB FE at 1000 hex has next 1002 and
        // displacement -2, so its target is 1000, itself.
        uint32_t next = at + opcode_size + size;
        uint32_t target = next + uint32_t(read_signed(at + opcode_size, size));
        text.put(br.text);
        text.pad_to(mnemonic_width);
        uint32_t name = br.size == 4 ? word_string_at(target) : 0;
        if (name) text.put(reinterpret_cast<const char*>(uintptr_t(name)));
        else text.put_hex(target, 8);
        length = opcode_size + size;
        return true;
    }
    return false;
}

bool decode_register_family(uint32_t at, bool operand_size, Text& text, uint32_t& length) {
    uint8_t opcode = bytes_at(at)[0];
    for (const Family& f : register_table) {
        if ((opcode & 0xF8) != f.opcode) continue;
        const char* const* names = f.byte_registers ? byte_registers : operand_size ? word_registers : dword_registers;
        length = 1;
        // B8 34 12 00 00 in base 10: MOV is padded to 8 columns, r gives EAX, 4 reads 4660, and
        // length grows from 1 to 5. After prefix 66, B8 34 12 gives AX and length 3.
        for (const char* p = f.pattern; *p; ++p) {
            switch (*p) {
                case '_': text.pad_to(mnemonic_width); break;
                case 'r': text.put(names[opcode & 7]); break;
                case '1':
                    text.put_number(bytes_at(at + length)[0]);
                    length += 1;
                    break;
                case '4':
                    if (operand_size) {
                        text.put_number(uint16_t(read_signed(at + length, 2)));
                        length += 2;
                    } else {
                        text.put_number(read_signed(at + length, 4));
                        length += 4;
                    }
                    break;
                default: text.put_char(*p);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

DecodedInstruction decode_instruction(uint32_t address) {
    DecodedInstruction d{};
    Text text(d);
    uint32_t at = address;
    bool operand_size = false;
    if (bytes_at(at)[0] == 0x66) {
        operand_size = true;
        ++at;
    } else if (bytes_at(at)[0] == 0x67) {
        ++at;  // the address size changes nothing that is decoded here
    }
    uint32_t length = 0;
    uint8_t opcode = bytes_at(at)[0];
    for (const Plain& p : no_operand_table) {
        if (p.opcode != opcode) continue;
        text.put(p.text);
        length = 1;
        break;
    }
    // Length 0 means that nothing has matched yet. Both decoders leave text and length alone when
    // they return false, so the next attempt starts with an empty text.
    if (length == 0 && !decode_branch(at, operand_size, text, length) &&
        !decode_register_family(at, operand_size, text, length)) {
        text.put_char('[');
        text.put_hex(opcode, 2);
        text.put_char(']');
        length = 1;
    }
    // The prefix counts in the length but is not printed: 66 50 shows PUSH with AX and has length
    // 2.
    d.length = at - address + length;
    return d;
}

void word_dot_dis() {
    console_type("\r\nWarning: .DIS is not yet finished...\r\n");
    const WordRecord& r = *word_record(parse_defined_word());
    // Each step is at least one byte, so the walk ends; an end below the
    // start lists nothing.
    for (uint32_t at = r.Code; at <= r.CodeEnd && at >= r.Code;) {
        // The walk is linear and takes data for code: the cell that NewThread compiles after its
        // call is listed as instructions too.
        DecodedInstruction d = decode_instruction(at);
        console_cr();
        print_hex_digits(at, 8);
        console_type(": ");
        console_type(d.text);
        if (at + d.length < at) break;
        at += d.length;
    }
}

}  // namespace kalvo
