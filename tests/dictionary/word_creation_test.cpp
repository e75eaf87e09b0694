// create-header: the new record and its links, and every check that refuses
// a name, in order.
#include <functional>

#include "input/load_files.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Boots a dictionary for each test. Accepted headers are checked in place through the records and
// counters they change; refused ones run in a child, whose error and output are then examined.
// Words are identified by the byte offset of their record, 84 bytes apart, so NiaUsed before a
// creation is the offset the new word gets.
class WordCreation : public ::testing::Test {
protected:
    void SetUp() override { boot_dictionary(); }
};

TEST_F(WordCreation, TheRecordIsAppendedAndLinkedAsTheNewestOfTheCurrentVocabulary) {
    const VocRecord& root = *voc_record(0);
    // These are copied before the creation because root refers to the live record, whose fields
    // change with it.
    int32_t before = root.LastWord;
    uint32_t words = root.WordsNb, used = sys.NiaUsed;
    // Moves the end of the code first, so the check on Code below shows that the header takes the
    // address valid at its creation.
    sys.CodeHere += 8;
    uint32_t w = create_header_named("sq");
    EXPECT_EQ(w, used);
    EXPECT_EQ(sys.NiaUsed, used + 84);
    EXPECT_EQ(end_mark_after_words(), -3);
    const WordRecord& r = *word_record(w);
    EXPECT_STREQ(r.Name, "sq");
    EXPECT_EQ(r.Attributes, 0);
    EXPECT_EQ(r.VocPtr, 0);
    EXPECT_EQ(r.PrevWord, before);
    EXPECT_EQ(r.NextWord, -1);
    // The list is linked both ways: the former newest word must point forward to the new one, or
    // walking by NextWord would stop short.
    EXPECT_EQ(word_record(uint32_t(before))->NextWord, int32_t(w));
    EXPECT_EQ(root.LastWord, int32_t(w));
    EXPECT_EQ(root.WordsNb, words + 1);
    EXPECT_EQ(r.Code, sys.CodeBase + sys.CodeHere);
    EXPECT_EQ(r.Size, 0);
    EXPECT_EQ(r.Uses, 0);
    EXPECT_EQ(r.Creator, 0u);
    EXPECT_EQ(r.SrcLine, -1);  // typed at the console
    EXPECT_STREQ(r.SrcFile, "");
}

TEST_F(WordCreation, AnEmptyVocabularyGetsItsFirstWord) {
    uint32_t voc = create_vocabulary("fresh");
    sys.CurrentVoc = voc;
    uint32_t w = create_header_named("first");
    // With LastWord at -1 there is no older word to link to, so both the backward link and the
    // vocabulary's count start afresh.
    EXPECT_EQ(word_record(w)->PrevWord, -1);
    EXPECT_EQ(word_record(w)->VocPtr, voc);
    EXPECT_EQ(voc_record(voc)->LastWord, int32_t(w));
    EXPECT_EQ(voc_record(voc)->WordsNb, 1u);
}

TEST_F(WordCreation, AcceptedNames) {
    // 32 characters is the longest name accepted; the refusals below use 33.
    std::string longest(32, 'x');
    create_header_named(longest.c_str());
    EXPECT_STREQ(word_record(sys.NiaUsed - 84)->Name, longest.c_str());
    create_header_named("ff");  // not a number in base 10
    // Ends in 0x7F, the highest byte a name may hold; the refusals try one above it.
    create_header_named("~!@#$%^&*()_+{}|:\"<>?\x7F");
    // Nonzero allows a built-in name to be hidden; the refusal case for DUP sets it to 0.
    variable_cell(var_redefinitions) = -1;
    uint32_t mine = create_header_named("dup");  // hides the built-in one
    EXPECT_EQ(found("dup"), int32_t(mine));
}

// At the end of the child: whether the records and the code are as they were
// when noted, said in the output.
constexpr const char* unchanged_mark = "[dictionary unchanged]";
// The state a refused header must leave alone: bytes used by word records, end of the code, and
// the root's word count and newest word.
struct Noted {
    uint32_t used, words, here;
    int32_t last;
};
// Kept at namespace scope because the callback registered below captures nothing and still needs
// the earlier values.
Noted noted;
Noted now() { return {sys.NiaUsed, voc_record(0)->WordsNb, sys.CodeHere, voc_record(0)->LastWord}; }
// Takes the snapshot now and registers a callback that compares it when the child ends. Agreement
// is reported by printing the mark, which the parent looks for in the output; a difference prints
// nothing.
void note_dictionary_at_exit() {
    noted = now();
    platform::register_restore([] {
        Noted n = now();
        if (n.used == noted.used && n.words == noted.words && n.here == noted.here && n.last == noted.last)
            for (const char* p = unchanged_mark; *p; ++p) platform::video_teletype(uint8_t(*p));
    });
}

// A word compiled from a file records the file's name without its
// directories (at most 12 characters) and the 0-based line.
TEST_F(WordCreation, TheSourcePositionOfAWordFromALoadFile) {
    // Two nested loads: the position must come from the innermost record, index LoadDepth - 1, not
    // from OUTER.FTH.
    sys.LoadDepth = 2;
    std::strcpy(load_file_record(0)->FileName, "\\KALVO\\OUTER.FTH");
    LoadFileRecord* inner = load_file_record(1);
    // Both kinds of separator appear in one path; the name starts after the last of either.
    std::strcpy(inner->FileName, "\\KALVO\\SUB/TEST.FTH");
    inner->LineNo = 1;
    variable_cell(var_chat) = 0;
    uint32_t first = 0;
    EXPECT_EQ(printed([&] { first = create_header_named("first"); }), "");
    EXPECT_STREQ(word_record(first)->SrcFile, "TEST.FTH");
    EXPECT_EQ(word_record(first)->SrcLine, 0);

    std::strcpy(inner->FileName, "\\KALVO\\AVERYLONGNAME.FTH");
    inner->LineNo = 42;
    variable_cell(var_chat) = -1;  // one dot per word loaded
    uint32_t second = 0;
    EXPECT_EQ(printed([&] { second = create_header_named("second"); }), ".");
    EXPECT_STREQ(word_record(second)->SrcFile, "AVERYLONGNAM");
    EXPECT_EQ(word_record(second)->SrcLine, 41);

    sys.LoadDepth = 0;  // typed at the console: no dot
    EXPECT_EQ(printed([] { create_header_named("third"); }), "");
}

// One refused name: arrange prepares the child, then the creation must end in the given error with
// the given culprit.
struct Refusal {
    const char* what;
    std::function<void()> arrange;
    const char* name;  // nullptr: create_header reads an empty line
    int error;
    const char* culprit;
    bool open_definition = false;  // the error routine takes it away
};

TEST_F(WordCreation, EveryCheckRefusesBeforeAnythingChanges) {
    static const std::string too_long(33, 'x');
    const Refusal refusals[] = {
        {"no name", [] {}, nullptr, err_no_word_name, ""},
        {"33 characters", [] {}, too_long.c_str(), err_invalid_word_name, too_long.c_str()},
        {"a control character", [] {}, "a\x01z", err_invalid_word_name, "a\x01z"},
        {"a byte above 0x7F", [] {}, "caf\xE9", err_invalid_word_name, "caf\xE9"},
        {"redefinition refused", [] { variable_cell(var_redefinitions) = 0; }, "DUP", err_cannot_redefine_word,
         "DUP"},
        {"a vocabulary's name", [] {}, "Graphics", err_already_vocabulary, "Graphics"},
        {"a number in base 10", [] {}, "123", err_cannot_redefine_number, "123"},
        {"a negative number", [] {}, "-7", err_cannot_redefine_number, "-7"},
        {"a number in hex", [] { variable_cell(var_base) = 16; }, "ff", err_cannot_redefine_number, "ff"},
        {"an open definition",
         [] {
             // A word marked smudge and held in DefWord stands for a definition that is still
             // open.
             sys.DefWord = define("open");
             word_record(sys.DefWord)->Attributes |= attr::smudge;
         },
         "later", err_bad_brackets, "", true},
        {"an open definition before the name is read",
         [] {
             // The line read here is blank, yet the error is about brackets and not about a
             // missing name, which shows that this check comes before the name is read.
             sys.DefWord = define("open");
             word_record(sys.DefWord)->Attributes |= attr::smudge;
         },
         nullptr, err_bad_brackets, "", true},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        auto run = run_in_child([&] {
            r.arrange();
            // Comes after arrange, so what arrange defines belongs to the snapshot and only the
            // refused creation can make a difference.
            note_dictionary_at_exit();
            if (r.name) {
                create_header_named(r.name);
            } else {
                // Blanks alone count as no name.
                set_line("   ");
                create_header();
            }
        });
        expect_error(run, r.error, r.culprit);
        if (!r.open_definition) {
            EXPECT_NE(run.output.find(unchanged_mark), std::string::npos) << run.output;
        }
    }
}

// The Names Infos Area holds 2000 records; the next header is refused and
// nothing is written past the area.
TEST_F(WordCreation, AFullNamesAreaRefusesTheNextHeader) {
    auto run = run_in_child([] {
        uint32_t words = 0;
        // Every header reuses one name, so this needs redefinitions to be allowed. It ends when
        // 2000 records of 84 bytes, 168000 in all, are used.
        while (sys.NiaUsed < max_word_records * sizeof(WordRecord)) {
            create_header_named("filler");
            ++words;
        }
        // The end mark must still follow the last record of a full area.
        if (end_mark_after_words() != -3) _exit(2);
        create_header_named("onemore");
    });
    expect_error(run, err_allot_failed, "onemore");
}

}  // namespace
