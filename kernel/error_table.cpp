#include "kernel/error_table.h"

#include <array>

namespace kalvo {
namespace {

// Which editions carry a message.
constexpr bool both = false, dev = true;

struct Message {
    int number;  // as the development edition numbers it
    bool development_only;
    const char* text;
};

// The messages in English, the only language there is. Four belong to
// features that the runtime edition leaves out.
constexpr Message messages[] = {
    {1, both, "Ctrl-Break."},
    {2, both, "Division by zero or quotient too large (not 32-bits)"},
    {3, both, "Interrupt 1 (step by step)"},
    {4, both, "Interrupt 2 (NMI, memory error)"},
    {5, both, "Interrupt 3 (break stop)"},
    {6, both, "Integer arithmetic overflow"},
    {7, both, "Memory exception"},
    {8, both, "Illegal 386 code operation"},
    {9, both, "Interrupt 7 (arith coprocessor not available)"},
    {10, both, "Interrupt 8"},
    {11, both, "Interrupt 9"},
    {12, both, "Interrupt A"},
    {13, both, "Interrupt B"},
    {14, both, "Interrupt C (Stack error)"},
    {15, both, "Interrupt D"},
    {16, both, "Interrupt E"},
    {17, both, "Interrupt F"},
    {18, both, "Bad keyboard file format"},
    {19, both, "File '\\KALVO\\KALVO.HLP' not found"},
    {20, both, "Word not found and not a number"},
    {21, both, "No word name was specified"},
    {22, both, "Invalid word name"},
    {23, both, "Cannot redefine a word"},
    {24, both, "Cannot redefine a number"},
    {25, both, "Bad use of [ ... ]"},
    {26, both, "System must be in compile state, not execute state"},
    {27, both, "System must be in execute state, not compile state"},
    {28, both, "Cannot be compiled from a loaded file"},
    {29, both, "Still in compile state (missing ;)"},
    {30, both, "Run time words can't be compiled inside user definitions"},
    {31, both, "Run time words can't be run in execute state"},
    {32, both, "This system word can't be compiled inside user definitions"},
    {33, both, "'COMPILE' can be used only with immediate words"},
    {34, both, "'BUILD>' has been already called"},
    {35, both, "'DOES>' has been already called"},
    {36, both, "'ALLOT' has been already called"},
    {37, both, "'BUILD>' must be the 1st definition compiled"},
    {38, both, "'BUILD>' not called beforehand"},
    {39, both, "'DOES>' not called beforehand"},
    {40, both, "'ALLOT' not called beforehand"},
    {41, both, "'BUILD> ... ALLOT ... DOES>' construction is incorrect"},
    {42, both, "'ALLOTMORE' can be used only after ALLOT (non dynamic)"},
    {43, both, "Allot failed: out of memory"},
    {44, both, "Data allocation table full"},
    {45, both, "DYNAMIC word already called"},
    {46, both, "ALLOC word already called"},
    {47, both, "Dynamic variable not allocated"},
    {48, both, "Dynamic variable already allocated"},
    {49, both, "Try to allocate a not dynamic variable"},
    {50, both, "[[ mode already open"},
    {51, both, "[[ mode not open"},
    {52, both, "[[ mode is not closed"},
    {53, both, "Not a valid hexadecimal number in [[ ]] mode"},
    {54, both, "Automatic word already defined"},
    {55, both, "Too many automatic words defined"},
    {56, both, "Automatic word defined but bot used "},
    {57, both, "Bad right comment sign (lacks left sign: ')')"},
    {58, both, "End quote lacking (\")"},
    {59, both, "DOS filesystem -> File not found"},
    {60, both, "DOS filesystem -> Path not found"},
    {61, both, "DOS filesystem -> Too many open files"},
    {62, both, "DOS filesystem -> Access denied"},
    {63, both, "'BEGIN' not called beforehand"},
    {64, both, "'IF' not called beforehand"},
    {65, both, "'TIMES' not called beforehand"},
    {66, both, "'DO' not called beforehand"},
    {67, both, "''MAKE' not called beforehand"},
    {68, both, "'WHILE' not called beforehand"},
    {69, both, "'CASE' not called beforehand"},
    {70, both, "'OF' not called beforehand"},
    {71, both, "Too many EXIT into a colon definition"},
    {72, both, "Too many nested control structures"},
    {73, both, "BEGIN... structure not ended"},
    {74, both, "BEGIN...WHILE...REPEAT structure not endded"},
    {75, both, "IF...ELSE...ENDIF structure not ended"},
    {76, both, "TIMES...ENDTIMES structure not ended"},
    {77, both, "Too many nested loops control structures"},
    {78, both, "DO...ENDDO structure not ended"},
    {79, both, "MAKE...ENDMAKE structure not ended"},
    {80, both, "DO...(NOT)WHEN...ENDDO or LOOP...(NOT)WHEN...ENDLOOP structure not ended"},
    {81, both, "Bad loop indice"},
    {82, both, "CASE...ENDCASE structure not ended"},
    {83, both, "Too many nested cases control structures"},
    {84, both, "CASE...OF..ENDOF...ENDCASE structure not ended"},
    {85, both, "nLOC (0LOC, 1LOC, 2LOC or 3LOC) already called"},
    {86, both, "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand"},
    {87, dev, "QUILLET main file not specified"},
    {88, both, "Already defined as word, cannot be redefined as vocabulary"},
    {89, both, "Already defined as vocabulary"},
    {90, both, "Vocabulary table full"},
    {91, both, "Word not defined"},
    {92, both, "Word is used, can't be forgotten"},
    {93, both, "This word can't be forgotten"},
    {94, both, "This vocabulary can't be forgotten (not son of context)"},
    {95, dev, "No help available on user words"},
    {96, dev, "Help not available for this word"},
    {97, both, "Stack -> underflow"},
    {98, both, "Stack -> overflow"},
    {99, both, "Second stack -> underflow"},
    {100, both, "Second stack -> overflow"},
    {101, both, "HOLD must be called inside <# ... #>"},
    {102, dev, "Invalid word header, can't update callers/calleds"},
    {103, both, "An integer constant must be compiled before ?ENOUGHT"},
    {104, both, "Bad array indice"},
    {105, both, "Constant integer out of range"},
    {106, both, "Deferred word not set (pointer to ?)"},
    {107, both, "Not a string (invalid string header)"},
    {108, both, "Not a fixed string"},
    {109, both, "Not a dynamic string"},
    {110, both, "Invalid hexadecimal number given in a string (\\xx)"},
    {111, both, "String overflow"},
    {112, both, "Copy after the end of the destination string"},
    {113, both, "A dynamic string cannot be created as automatic"},
    {114, both, "A dynamic string cannot be used with the words DYNAMIC / ALLOC / FREE"},
    {115, both, "You cannot use a dynamic string with this definition"},
    {116, both, "SAVE.EXE -> KALVO.EXE file not found"},
    {117, both, "SAVE.EXE -> Nothing to save !"},
    {118, both, "Graphics mode not set"},
    {119, both, "Invalid parameters"},
    {120, both, "SPRITE -> Invalid defining string length (not equal to sprite width)"},
    {121, both, "SPRITE -> Character not defined"},
    {122, both, "SPRITE -> Not a sprite"},
    {123, both, "SPRITE -> Not initialized"},
    {124, both, "Sorry, this function is not yet implemented. Next release..."},
};
constexpr int message_count = int(sizeof messages / sizeof messages[0]);
static_assert(message_count == 124);

constexpr uint32_t text_length(const char* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr uint32_t table_size(bool runtime) {
    uint32_t size = 0;
    for (const Message& m : messages)
        if (!(runtime && m.development_only)) size += 1 + text_length(m.text) + 1;
    return size;
}

// The records in increasing order of number; the runtime edition numbers
// its messages consecutively.
template <bool runtime>
constexpr std::array<uint8_t, table_size(runtime)> build_table() {
    std::array<uint8_t, table_size(runtime)> t{};
    uint32_t at = 0;
    int number = 0;
    for (const Message& m : messages) {
        if (runtime && m.development_only) continue;
        ++number;
        t[at++] = uint8_t(number);
        for (const char* c = m.text; *c; ++c) t[at++] = uint8_t(*c);
        t[at++] = 0;
    }
    return t;
}

constexpr bool numbered_in_order() {
    for (int i = 0; i < message_count; ++i)
        if (messages[i].number != i + 1) return false;
    return true;
}
static_assert(numbered_in_order());

constexpr auto development_table = build_table<false>();
constexpr auto runtime_table = build_table<true>();

}  // namespace

ErrorTable error_table_of(bool runtime_edition) {
    if (runtime_edition) return {runtime_table.data(), uint32_t(runtime_table.size()), runtime_last_error};
    return {development_table.data(), uint32_t(development_table.size()), development_last_error};
}

ErrorTable error_table() { return error_table_of(KALVO_RUNTIME_EDITION != 0); }

const char* table_message(const ErrorTable& table, int number) {
    uint32_t at = 0;
    while (at < table.size) {
        int n = table.records[at];
        const char* text = reinterpret_cast<const char*>(table.records + at + 1);
        if (n == number) return text;
        if (n == table.last) break;
        at += 1 + text_length(text) + 1;
    }
    return "";
}

int runtime_error_number(int number) {
    if (number < 1 || number > development_last_error) return 0;
    if (number == err_no_main_file || number == err_no_help_user_word || number == err_no_help_word ||
        number == err_bad_header)
        return 0;
    if (number < err_no_main_file) return number;
    if (number < err_no_help_user_word) return number - 1;
    if (number < err_bad_header) return number - 3;
    return number - 4;
}

int edition_error_number(int number) {
#if KALVO_RUNTIME_EDITION
    return runtime_error_number(number);
#else
    return number;
#endif
}

const char* error_message(int number) { return table_message(error_table(), edition_error_number(number)); }

}  // namespace kalvo
