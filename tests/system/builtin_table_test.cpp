// The table of built-in words against the word set: counts per vocabulary,
// record order and attribute classes, synonyms sharing their code, and the
// words not built yet raising error 124.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dictionary/builtin_words.h"
#include "kernel/error_numbers.h"
#include "kernel/word_records.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using kalvo::testing::run_in_child;
using kalvo::testing::run_word;

// The literal counts are held against both the rows themselves and the size each vocabulary
// declares. They add up to the total: 432 + 14 + 56 + 55 + 17 + 6 + 35 = 615. A word added to the
// table needs its vocabulary's count and the total raised here.
TEST(BuiltinTable, CountsPerVocabulary) {
    const int expected[builtin_vocabulary_count] = {432, 14, 56, 55, 17, 6, 35};
    int counted[builtin_vocabulary_count] = {};
    // voc serves as the index, so the order of expected[] is the numeric order of the Voc values.
    for (int i = 0; i < builtin_word_count; ++i) ++counted[int(builtin_words[i].voc)];
    for (int v = 0; v < builtin_vocabulary_count; ++v) {
        EXPECT_EQ(counted[v], expected[v]) << builtin_vocabularies[v].name;
        EXPECT_EQ(builtin_vocabularies[v].words, expected[v]) << builtin_vocabularies[v].name;
    }
    EXPECT_EQ(builtin_word_count, 615);
}

TEST(BuiltinTable, EachVocabularysWordsAreConsecutiveAndNamesUnique) {
    // The key pairs the vocabulary with the name: the same name may occur in two vocabularies, but
    // not twice in one.
    std::set<std::pair<int, std::string>> names;
    for (int i = 0; i < builtin_word_count; ++i) {
        const BuiltinWord& w = builtin_words[i];
        if (i > 0) {
            // Vocabulary numbers that never fall from one row to the next mean that each
            // vocabulary fills one unbroken stretch of rows.
            EXPECT_GE(int(w.voc), int(builtin_words[i - 1].voc)) << w.name;
        }
        EXPECT_TRUE(names.insert({int(w.voc), w.name}).second) << w.name;
        EXPECT_LE(std::string(w.name).size(), size_t(name_max)) << w.name;
    }
}

// Runs of records: where each starts, its vocabulary and class, and names in
// order. The first and last records of every class are among them, so a
// shifted or misclassed row shows.
struct RecordRun {
    // Index into builtin_words of the run's first name; names[k] is expected at first + k.
    int first;
    Voc voc;
    // Compared as a whole byte, so one differing bit fails the row.
    uint8_t attributes;
    std::vector<const char*> names;
};

// The indexes are absolute, so a word inserted in the table shifts every later run and its first
// must be raised to match. Several classes are listed whole: the 13 names from 343 end at 355,
// right before the run at 356, and the ten from 605 end at 614, the last row.
TEST(BuiltinTable, RecordOrderAndAttributeClasses) {
    const RecordRun runs[] = {
        {0, Voc::kalvo, 0x81, {"quit", "\"error", "?load", "bye", "(bye)", "CtrlBreak_off"}},
        {43, Voc::kalvo, 0x81, {"?compile", "?execute", "execute", "words", "xwords", "vocs", "current", "update"}},
        {195, Voc::kalvo, 0x81, {"$input", "false!", "true!", "false?", "true?"}},
        {200, Voc::kalvo, 0x83, {"WordName$", "#if", "[if]", "#else", "[else]", "#endif", "[then]", "NewThread"}},
        {218, Voc::kalvo, 0x83, {"create", ":", ";", "immediate", "literal", "[", "]", "compile", "'", "d'"}},
        {339, Voc::kalvo, 0x83, {"BAllotMore", "does>", "[[", "]]"}},
        {343, Voc::kalvo, 0x93, {"deferred", "fstring", "dstring", "cstring", "logical", "ilogical", "constant",
                                 "const", "iint", "iinteger", "variable", "integer", "int"}},
        {356, Voc::kalvo, 0xA9, {"interpret", "_readline", "_readloadline", "?Stack1Param"}},
        {366, Voc::kalvo, 0xA9, {"?Stack8Param", "?StackOverflow", "rt_NewThread"}},
        {390, Voc::kalvo, 0xA9, {"rt_stackoverflow?", "rt_allot"}},
        {398, Voc::kalvo, 0xA9, {"rt_AutoVar", "rt_FreeAutolVar", "UnAllot", "charin"}},
        {402, Voc::kalvo, 0xA1, {"save.exe", "infos", "mem", "limits", "pmode", "\"load", "load", "ed", "use",
                                 "using?", "winf", ".dump", ".dis"}},
        {415, Voc::kalvo, 0x01, {"?ok", "?safe", "?speed", "?optimize", "?iarithoverflow", "?chat",
                                 "?redefinitions", "language", "english", "french", "MaxNbThreads", "base",
                                 "?AllotFail", "DustThreshold", "LineSep$", "null$"}},
        {431, Voc::kalvo, 0x03, {"WordSize"}},
        {432, Voc::editor, 0x01, {"C_StatusLabels", "C_StatusInfos", "C_NormalText", "C_SelectedText",
                                  "C_NormHelp", "C_AltHelp", "C_KeysHelp", "VideoMode", "?DirectVideo",
                                  "?UseTab", "CommentField", "LinePosAdjust", "dir$", "EditKey"}},
        {446, Voc::screen, 0x81, {"SetVideoMode", "page>", ">page", "cursor"}},
        {494, Voc::screen, 0x81, {"White", "GetVideoMode"}},
        {496, Voc::screen, 0x01, {"#pages", "page#", "#rows", "#cols", "ScreenBackground", "?UpdateCursor"}},
        {502, Voc::fkeys, 0x81, {"Shift-ed", "Ctrl-ed", "Alt-ed", "KeyPad-ed", "KEY_INS"}},
        {554, Voc::fkeys, 0x81, {"KEY_F10", "KEY_F11", "KEY_F12"}},
        {557, Voc::serial, 0x81, {"SerialOpen", "SerialClose", "NONEPARITY", "ODDPARITY", "EVENPARITY",
                                  "SerialParam", "SerialIn", "SerialIn?", "SerialDefPacket", "SerialPackets?",
                                  "SerialPacketRead", "SerialRead", "SerialFlushIn", "SerialOut",
                                  "SerialWrite", "SerialFlushOut"}},
        {573, Voc::serial, 0xA1, {"SerialAbort"}},
        {574, Voc::portio, 0x81, {"in", "out", "win", "wout", "cin", "cout"}},
        {580, Voc::graphics, 0x81, {"clear", "SelectGPage", "clip"}},
        {601, Voc::graphics, 0x81, {"320x200x256", "800x600x16"}},
        {603, Voc::graphics, 0x93, {"VideoRegion", "sprite"}},
        {605, Voc::graphics, 0x01, {"#grows", "#gcols", "#gcolors", "#gpages", "NOTFILLED", "FILLED",
                                    "gmode_copy", "gmode_xor", "gmode_and", "gmode_or"}},
    };
    for (const RecordRun& run : runs) {
        for (size_t k = 0; k < run.names.size(); ++k) {
            const BuiltinWord& w = builtin_words[run.first + int(k)];
            // Names the row's index in a failure, since a shifted table would otherwise show only
            // two unequal names.
            SCOPED_TRACE(std::to_string(run.first + int(k)));
            EXPECT_STREQ(w.name, run.names[k]);
            EXPECT_EQ(w.voc, run.voc);
            EXPECT_EQ(w.attributes, run.attributes);
        }
    }
}

// Synonyms, original first: one record each, one code address.
const std::vector<std::vector<const char*>> synonym_sets = {
    {"#if", "[if]"}, {"#else", "[else]"}, {"#endif", "[then]"}, {"build>", "create"},
    {"variable", "integer", "int"}, {"iint", "iinteger"}, {"constant", "const"},
    {"false", "off"}, {"true", "on"}, {"==", "="}, {"!=", "<>"}, {"invert", "not"},
    {"endif", "then"}, {"enddo", "loop"}, {"+enddo", "+loop"}, {"+uenddo", "+uloop"},
    {"under", "nip"}, {"bmove", "cmove"}, {"(bmove)", "(cmove)"}, {"\"", "c\"", "s\""},
    {"$add", "$+"}, {"add$", "+$"}, {"$replace", "$repl"}, {"recurse", "myself"},
    {"?StackOverflow", "rt_stackoverflow?"},
};

// Works on the records of a booted system, as code addresses are compared. The table supplies only
// the kind of each word, through impl.
TEST(BuiltinTable, SynonymsShareOneCodeAddress) {
    kalvo::testing::boot_dictionary();
    for (const auto& set : synonym_sets) {
        const WordRecord* original = kalvo::testing::find_word(set[0]);
        ASSERT_NE(original, nullptr) << set[0];
        // The first name of a set must own its code. The other names are compared with it
        // directly, never with each other.
        EXPECT_NE(builtin_words[builtin_index(set[0])].impl, Impl::synonym) << set[0];
        for (size_t k = 1; k < set.size(); ++k) {
            const WordRecord* synonym = kalvo::testing::find_word(set[k]);
            ASSERT_NE(synonym, nullptr) << set[k];
            // Both pointers lie in the same run of word records, so this checks that the original
            // comes before its synonyms.
            EXPECT_LT(original, synonym) << set[k];
            EXPECT_EQ(synonym->Code, original->Code) << set[k];
            EXPECT_EQ(synonym->CodeEnd, original->CodeEnd) << set[k];
            EXPECT_EQ(synonym->Attributes, original->Attributes) << set[k];
        }
    }
    // Only these share code: every other record has code of its own.
    int synonyms = 0;
    // Each comparison adds 0 or 1. The listed sets give their size less one, as the first name is
    // the original: {"variable", "integer", "int"} counts 2, and all sets together 27. A synonym
    // in the table that no set lists makes the totals differ, so a new one must be entered above.
    for (int i = 0; i < builtin_word_count; ++i) synonyms += builtin_words[i].impl == Impl::synonym;
    int listed = 0;
    for (const auto& set : synonym_sets) listed += int(set.size()) - 1;
    EXPECT_EQ(synonyms, listed);
}

// Looks at the table only, so no boot is needed here.
TEST(BuiltinTable, WordsDeclaredButNeverBuiltAreNotImplemented) {
    for (const char* name : {"d'", "recurse", "myself", "deferred", "defer", "struct", "endstruct", "#if", "[then]"}) {
        int i = builtin_index(name);
        ASSERT_GE(i, 0) << name;
        const BuiltinWord& w = builtin_words[i];
        // A synonym's row is judged by its original's, whose index is in param: "myself" leads to
        // the row of "recurse". Only one step is followed, so param has to name the original
        // itself and not another synonym.
        EXPECT_TRUE(is_not_implemented(w.impl == Impl::synonym ? builtin_words[w.param] : w)) << name;
    }
}

TEST(BuiltinTable, ANotImplementedWordRaisesError124) {
    kalvo::testing::boot_dictionary();
    // The word runs in a child because the error is expected to end that process. If "struct" were
    // missing from the records, run_word would return its marker value without raising anything,
    // and the expected error would not appear.
    auto run = run_in_child([] { run_word("struct"); });
    kalvo::testing::expect_error(run, err_not_implemented);
}

// run_word empties the parameter stack before each word, so every vector holds just what that word
// left, deepest cell first; the last 0 of KalvoVersion is the top. A word that isn't found yields
// the single cell 0xDEADBEEF, which equals none of these results.
TEST(BuiltinTable, TheKernelsWordsKeepTheirCode) {
    kalvo::testing::boot_dictionary();
    EXPECT_EQ(run_word("KalvoVersion"), (std::vector<int32_t>{0, 49, 0}));
    EXPECT_EQ(run_word("english"), std::vector<int32_t>{0});
    EXPECT_EQ(run_word("french"), std::vector<int32_t>{1});
    EXPECT_EQ(run_word("WordSize"), std::vector<int32_t>{4});
    EXPECT_EQ(run_word("?KalvoTurnkey"), std::vector<int32_t>{0});
}

}  // namespace
