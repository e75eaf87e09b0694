// mkkbd: turns the readable keyboard table (console/kb_us.layout) into the
// keyboard layout file the system loads (\KALVO\KB_US.KKB):
//   u16 N, then N records of 18 bytes, little-endian:
//   name[8] (NUL-padded, at most 7 characters), u16 scan word, u16 plain,
//   u16 Shift, u16 Ctrl, u16 Alt code (FFFFh = none).
//
// Usage: mkkbd TABLE OUTPUT. A malformed table is refused with its file and
// line, and no output is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The driver's key table has room for 110 records and a terminator.
constexpr size_t max_records = 110;
// The first seven records have fixed roles (break, 2 Shift, 2 Ctrl, 2 Alt).
constexpr size_t fixed_records = 7;
constexpr size_t max_name = 7;  // an 8-byte field with its NUL
constexpr uint16_t none = 0xFFFF;
constexpr uint16_t e0_key = 0xE000;

// The names the driver's key-name table links at load time; a file without
// one of them makes the system stop with "Invalid key file".
const char* const linked_names[] = {
    "INS", "DEL", "HOME", "END", "PGUP", "PGDN", "UP", "DOWN", "LEFT", "RIGHT", "ESC", "N-+",
    "N--", "F1",  "F2",   "F3",  "F4",   "F5",   "F6", "F7",   "F8",   "F9",    "F10", "F11",
    "F12", "A",   "Z",    "E",   "R",    "T",    "Y",  "U",    "I",    "O",     "P",   "Q",
    "S",   "D",   "F",    "G",   "H",    "J",    "K",  "L",    "M",    "W",     "X",   "C",
    "V",   "B",   "N"};

struct Record {
    std::string name;
    uint16_t scan = 0;
    uint16_t codes[4] = {};
    int line = 0;
};

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
    throw Failure{where + ": " + message};
}

bool parse_number(const std::string& t, uint32_t& value) {
    int base = 10;
    size_t i = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) base = 16, i = 2;
    if (i == t.size()) return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
        if (d >= base) return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFu) return false;
    }
    value = uint32_t(v);
    return true;
}

uint16_t parse_code(const std::string& t, const std::string& where, const char* field) {
    if (t == "-") return none;
    if (t.size() == 3 && t[0] == '\'' && t[2] == '\'') {
        unsigned char c = t[1];
        if (c < 0x21 || c > 0x7E) fail(where, std::string(field) + ": '" + t + "' is not a printable character");
        return c;
    }
    uint32_t v;
    if (!parse_number(t, v)) fail(where, std::string(field) + ": bad number \"" + t + "\" (0x.., decimal, 'c' or -)");
    if (v > 0xFFFF) fail(where, std::string(field) + ": " + t + " does not fit 16 bits");
    return uint16_t(v);
}

Record parse_line(const std::vector<std::string>& tokens, const std::string& where) {
    if (tokens.size() != 6)
        fail(where, "expected 6 fields (scan-word name plain shift ctrl alt), found " +
                        std::to_string(tokens.size()));
    Record r;
    uint32_t scan;
    if (!parse_number(tokens[0], scan)) fail(where, "scan word: bad number \"" + tokens[0] + "\"");
    uint32_t make = scan & 0xFF, prefix = scan & ~0xFFu;
    if (prefix != 0 && prefix != e0_key)
        fail(where, "scan word " + tokens[0] + ": the high byte must be 00 or E0");
    if (make == 0 || make > 0x7F)
        fail(where, "scan word " + tokens[0] + ": the make code must lie in 01..7F");
    r.scan = uint16_t(scan);
    r.name = tokens[1];
    if (r.name.size() > max_name) fail(where, "name \"" + r.name + "\" is longer than 7 characters");
    for (unsigned char c : r.name)
        if (c < 0x21 || c > 0x7E) fail(where, "name \"" + r.name + "\" holds a character that is not printable ASCII");
    const char* fields[4] = {"plain code", "Shift code", "Ctrl code", "Alt code"};
    for (int i = 0; i < 4; ++i) r.codes[i] = parse_code(tokens[2 + i], where, fields[i]);
    return r;
}

std::vector<std::string> tokens_of(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    for (std::string t; in >> t;) {
        if (t[0] == '#') break;  // a comment runs to the end of the line
        tokens.push_back(t);
    }
    return tokens;
}

std::vector<Record> read_table(const char* path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::vector<Record> records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string where = std::string(path) + ":" + std::to_string(number);
        std::vector<std::string> tokens = tokens_of(line);
        if (tokens.empty()) continue;
        Record r = parse_line(tokens, where);
        r.line = number;
        for (const Record& earlier : records) {
            if (earlier.scan == r.scan)
                fail(where, "scan word " + tokens[0] + " already given on line " + std::to_string(earlier.line));
            if (earlier.name == r.name)
                fail(where, "name \"" + r.name + "\" already given on line " + std::to_string(earlier.line));
        }
        records.push_back(r);
        if (records.size() > max_records)
            fail(where, "more than 110 keys: the driver's key table holds 110");
    }
    if (records.size() < fixed_records)
        fail(path, "fewer than the 7 keys of the fixed roles (break, 2 Shift, 2 Ctrl, 2 Alt)");
    for (const char* name : linked_names) {
        bool found = false;
        for (const Record& r : records) found = found || r.name == name;
        if (!found) fail(path, std::string("no key named \"") + name + "\", which the driver links");
    }
    return records;
}

void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

std::string encode(const std::vector<Record>& records) {
    std::string out;
    put16(out, uint16_t(records.size()));
    for (const Record& r : records) {
        std::string name = r.name;
        name.resize(8, '\0');
        out += name;
        put16(out, r.scan);
        for (uint16_t c : r.codes) put16(out, c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkkbd TABLE OUTPUT\n";
        return 2;
    }
    try {
        std::string bytes = encode(read_table(argv[1]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
            fail(argv[2], "cannot write");
    } catch (const Failure& f) {
        std::cerr << "mkkbd: " << f.message << "\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
