// mkhelp: builds the help file KALVO.HLP from the readable help sources.
//
//   mkhelp OUTPUT SOURCE...
//   mkhelp --glossary DIRECTORY SOURCE...
//
// The second form writes the Markdown glossary instead: DIRECTORY/NAME.md for
// each source NAME.txt (one vocabulary's words), its comment as the page's
// introduction and every entry under its name.
//
// A source file is plain ASCII text. Lines before the first entry are free
// comment. An entry starts with a line "== NAME" (the word's name, up to 32
// characters, no blanks); the lines after it, up to the next "== " line or
// the end of the file, are its text. In a text:
//   - every line ends in a line break of the help file, except the last one
//     (trailing blank lines and blanks at line ends are dropped);
//   - "\|" is the indentation mark: the viewer wraps the rest of the line
//     under the text that follows the first mark of the line, so a long line
//     written after "( n -- m )\|" stays readable on any screen width;
//   - every other character stands for itself, backslashes included.
// An entry whose whole text is one line "see NAME" is a reference: the viewer
// shows NAME's text instead. NAME must be an entry with a text of its own.
//
// The help file: an index of 1000 entries of 37 bytes (a u32 file offset,
// then the name in 33 bytes, NUL-terminated and NUL-padded), ended by an
// entry whose name begins with FF FF FF FF; then the texts, each ended by a
// NUL. Names are compared without regard to letter case, as the viewer does.
// Invalid input stops mkhelp with a message naming the file and line, and no
// help file is written.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The help file's fixed layout, as the viewer reads it.
constexpr size_t index_entries = 1000;  // the last slot at least holds the end mark
constexpr size_t entry_size = 37;
constexpr size_t index_size = index_entries * entry_size;  // 37000
constexpr size_t name_field = 33;                          // name and its NUL
constexpr size_t name_max = name_field - 1;
constexpr size_t text_page = 4096;                         // the viewer's page, NUL included
constexpr char line_break = 0x14;
constexpr char indentation_mark = 0x10;
constexpr char reference_mark = 0x15;

struct Entry {
    std::string name;
    std::string text;       // help-file bytes, without the NUL
    std::string reference;  // the name referred to, or empty
    std::string where;      // file:line of the header
    std::vector<std::string> lines;  // the source lines of the text, for the glossary
};

// One source file: a vocabulary's entries, and the comment before them.
struct Source {
    std::string file;
    std::vector<std::string> intro;
    size_t first = 0, count = 0;  // its entries
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
    std::cerr << "mkhelp: " << where << ": " << message << "\n";
    std::exit(1);
}

std::string folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim_right(const std::string& s) {
    size_t end = s.find_last_not_of(" \r");
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// The help-file bytes of one source line.
std::string encode_line(const std::string& line, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7E)
            fail(where, "character " + std::to_string(c) + " is not printable ASCII (the help text is shown as is)");
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            out += indentation_mark;
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

void finish_entry(Entry& e, std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    e.lines.resize(lines.size());
    if (lines.empty()) fail(e.where, "entry '" + e.name + "' has no text");
    if (lines.size() == 1 && lines[0].rfind("see ", 0) == 0) {
        e.reference = trim_right(lines[0].substr(4));
        if (e.reference.empty() || e.reference.find(' ') != std::string::npos)
            fail(e.where, "entry '" + e.name + "': \"see\" wants one name");
        e.text = std::string(1, reference_mark) + e.reference;
    } else {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) e.text += line_break;
            e.text += lines[i];
        }
    }
    if (e.text.size() + 1 > text_page)
        fail(e.where, "the text of '" + e.name + "' is " + std::to_string(e.text.size() + 1) +
                          " bytes with its NUL; the viewer's page holds " + std::to_string(text_page));
    lines.clear();
}

void read_source(const std::string& file, std::vector<Entry>& entries, std::vector<Source>& sources) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "cannot be read");
    Source source;
    source.file = file;
    source.first = entries.size();
    std::string raw;
    std::vector<std::string> lines;
    bool in_entry = false;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string where = file + ":" + std::to_string(number);
        std::string line = trim_right(raw);
        if (line.rfind("== ", 0) == 0 || line == "==") {
            if (in_entry) finish_entry(entries.back(), lines);
            Entry e;
            e.name = line.size() > 3 ? line.substr(3) : "";
            e.where = where;
            if (e.name.empty()) fail(where, "an entry without a name");
            if (e.name.find(' ') != std::string::npos) fail(where, "the name '" + e.name + "' contains a blank");
            if (e.name.size() > name_max)
                fail(where, "the name '" + e.name + "' has " + std::to_string(e.name.size()) +
                                " characters; the index holds " + std::to_string(name_max));
            encode_line(e.name, where);
            entries.push_back(e);
            in_entry = true;
        } else if (in_entry) {
            lines.push_back(encode_line(line, where));
            entries.back().lines.push_back(line);
        } else {
            source.intro.push_back(line);
        }
    }
    if (in_entry) finish_entry(entries.back(), lines);
    source.count = entries.size() - source.first;
    sources.push_back(source);
}

void check(const std::vector<Entry>& entries) {
    if (entries.size() > index_entries - 1)
        fail(entries[index_entries - 1].where, std::to_string(entries.size()) + " entries; the index holds " +
                                 std::to_string(index_entries - 1) + " and its end mark");
    std::map<std::string, const Entry*> by_name;
    for (const Entry& e : entries) {
        auto [at, added] = by_name.emplace(folded(e.name), &e);
        if (!added) fail(e.where, "'" + e.name + "' is already described at " + at->second->where);
    }
    for (const Entry& e : entries) {
        if (e.reference.empty()) continue;
        auto target = by_name.find(folded(e.reference));
        if (target == by_name.end()) fail(e.where, "'" + e.name + "' refers to '" + e.reference + "', which has no entry");
        if (!target->second->reference.empty())
            fail(e.where, "'" + e.name + "' refers to '" + e.reference + "', which is itself a reference");
    }
}

void put_u32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::string help_file(const std::vector<Entry>& entries) {
    std::string out(index_size, '\0');
    uint32_t offset = index_size;
    std::string texts;
    for (size_t i = 0; i < entries.size(); ++i) {
        put_u32(out, i * entry_size, offset + uint32_t(texts.size()));
        out.replace(i * entry_size + 4, entries[i].name.size(), entries[i].name);
        texts += entries[i].text;
        texts += '\0';
    }
    size_t end_mark = entries.size() * entry_size;
    put_u32(out, end_mark, offset + uint32_t(texts.size()));
    out.replace(end_mark + 4, 4, "\xFF\xFF\xFF\xFF");
    return out + texts;
}

// The glossary: one Markdown page per source (its vocabulary), showing the
// texts as use does, with the stack comments as code.

std::string markdown_escaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool at_start = out.empty();
        if (std::string("\\`*_[]<>|~&").find(c) != std::string::npos ||
            (at_start && std::string("#+-=").find(c) != std::string::npos))
            out += '\\';
        out += c;
    }
    // "1." or "1)" opening a paragraph would start a list.
    size_t digits = 0;
    while (digits < out.size() && std::isdigit(static_cast<unsigned char>(out[digits]))) ++digits;
    if (digits > 0 && digits < out.size() && (out[digits] == '.' || out[digits] == ')')) out.insert(digits, "\\");
    return out;
}

std::string markdown_code(const std::string& text) {
    std::string fence = text.find('`') == std::string::npos ? "`" : "``";
    std::string pad = fence.size() > 1 || text.front() == ' ' || text.back() == ' ' ? " " : "";
    return fence + pad + text + pad + fence;
}

// A source line: what comes before its first indentation mark (a stack
// comment, say) as code, the rest as text; later marks are blanks. The
// Forth after "Example: " is code too.
std::string markdown_line(const std::string& line) {
    const std::string example = "Example: ";
    if (line.rfind(example, 0) == 0 && line.size() > example.size())
        return "Example: " + markdown_code(line.substr(example.size()));
    size_t mark = line.find("\\|");
    if (mark == std::string::npos) return markdown_escaped(line);
    std::string head = trim_right(line.substr(0, mark)), rest = line.substr(mark + 2);
    for (size_t more; (more = rest.find("\\|")) != std::string::npos;) rest.replace(more, 2, " ");
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    if (head.empty()) return markdown_escaped(rest);
    return rest.empty() ? markdown_code(head) : markdown_code(head) + " " + markdown_escaped(rest);
}

std::string vocabulary_of(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    return base.substr(0, base.rfind('.'));
}

std::string glossary_page(const Source& source, const std::vector<Entry>& entries) {
    std::string voc = vocabulary_of(source.file);
    std::ostringstream page;
    page << "# Glossary: the " << markdown_code(voc) << " vocabulary\n\n";
    page << "<!-- Generated by mkhelp from tools/help/" << voc << ".txt: edit that file, then run\n"
            "     cmake --build build --target glossary. -->\n\n";
    std::string intro;
    for (const std::string& line : source.intro)
        if (!line.empty()) intro += (intro.empty() ? "" : " ") + line;
    if (!intro.empty()) page << markdown_escaped(intro) << "\n\n";
    page << "The same texts are shown in the system by `use NAME`.\n";
    for (size_t i = source.first; i < source.first + source.count; ++i) {
        const Entry& e = entries[i];
        page << "\n### " << markdown_code(e.name) << "\n\n";
        if (!e.reference.empty()) {
            page << "See " << markdown_code(e.reference) << ".\n";
            continue;
        }
        for (const std::string& line : e.lines)
            if (!line.empty()) page << markdown_line(line) << "\n\n";
        page.seekp(-1, std::ios_base::cur);  // one blank line between entries
    }
    std::string out = page.str();
    while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    return out;
}

void write_file(const std::string& output, const std::string& image) {
    std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(image.data(), std::streamsize(image.size()))) fail(temporary, "cannot be written");
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) fail(output, "cannot be replaced");
}

}  // namespace

int main(int argc, char** argv) {
    bool glossary = argc > 1 && std::string(argv[1]) == "--glossary";
    int first_source = glossary ? 3 : 2;
    if (argc <= first_source) {
        std::cerr << "usage: mkhelp OUTPUT SOURCE...\n       mkhelp --glossary DIRECTORY SOURCE...\n";
        return 2;
    }
    std::vector<Entry> entries;
    std::vector<Source> sources;
    for (int i = first_source; i < argc; ++i) read_source(argv[i], entries, sources);
    check(entries);
    if (!glossary) {
        write_file(argv[1], help_file(entries));
        return 0;
    }
    for (const Source& source : sources)
        write_file(std::string(argv[2]) + "/" + vocabulary_of(source.file) + ".md", glossary_page(source, entries));
    return 0;
}

