// Creating and selecting vocabularies: vocabulary, current, the 50-record
// table.
#include <functional>

#include "dictionary/dictionary_words.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Gives each test a freshly booted dictionary with seven vocabularies. Vocabularies are identified
// by the byte offset of their record, not by an index, and the root has offset 0.
class Vocabularies : public ::testing::Test {
protected:
    void SetUp() override { boot_dictionary(); }
};

TEST_F(Vocabularies, ANewVocabularyIsASonOfTheCurrentOne) {
    sys.CurrentVoc = voc_offset_of("screen");
    create_vocabulary("mywords");
    ASSERT_EQ(sys.NbVocs, 8u);
    // Records are 45 bytes long and the built-in ones fill indexes 0 to 6, so the eighth begins at
    // offset 315.
    const VocRecord& v = *voc_record(7 * 45);
    EXPECT_STREQ(v.Name, "mywords");
    EXPECT_EQ(v.Father, int32_t(voc_offset_of("screen")));
    EXPECT_EQ(v.LastWord, -1);
    EXPECT_EQ(v.WordsNb, 0u);
    EXPECT_EQ(end_mark_after_vocabularies(), -1);
}

// vocabulary mywords  mywords current  : x ;  then kalvo: x is not found.
TEST_F(Vocabularies, CurrentMakesNewWordsGoIntoTheContext) {
    uint32_t mine = create_vocabulary("mywords");
    sys.ContextVoc = mine;  // naming a vocabulary makes it the context
    // Runs the compiled code of current, which makes the context the current vocabulary; define
    // then files x there.
    run_forth(kalvo::testing::find_word("current")->Code);
    EXPECT_EQ(sys.CurrentVoc, mine);
    uint32_t x = define("x");
    EXPECT_EQ(word_record(x)->VocPtr, mine);
    EXPECT_EQ(found("x"), int32_t(x));
    sys.ContextVoc = 0;
    EXPECT_EQ(found("x"), -1);
}

TEST_F(Vocabularies, FiftyRecordsAndNoMore) {
    auto run = run_in_child([] {
        char name[8];
        // Starting from seven vocabularies, this adds 43, named v7 to v49.
        for (uint32_t n = sys.NbVocs; n < max_vocabularies; ++n) {
            std::snprintf(name, sizeof name, "v%u", n);
            create_vocabulary(name);
        }
        // Leaving here skips the creation that must be refused, so the error expected below cannot
        // appear and the test fails.
        if (sys.NbVocs != 50 || end_mark_after_vocabularies() != -1) _exit(2);
        create_vocabulary("v50");
    });
    expect_error(run, err_vocabulary_table_full, "v50");
}

TEST_F(Vocabularies, Refusals) {
    // Static, so that the lambda in the table can use it without a capture.
    static const std::string too_long(33, 'v');
    struct Case {
        const char* what;
        std::function<void()> steps;
        int error;
        std::string culprit;
    } cases[] = {
        {"a word's name", [] { create_vocabulary("DUP"); }, err_word_as_vocabulary, "DUP"},
        {"a vocabulary's name", [] { create_vocabulary("screen"); }, err_already_vocabulary, "screen"},
        {"33 characters", [] { create_vocabulary(too_long.c_str()); }, err_invalid_word_name, too_long},
        {"no name",
         [] {
             set_line("");
             word_vocabulary();
         },
         err_no_word_name, ""},
        {"in compile state",
         [] {
             // The name itself would be accepted, which leaves the compile state as the only
             // reason to refuse.
             sys.State = 0xFF;
             set_line("later");
             word_vocabulary();
         },
         err_not_executing, ""},
    };
    // Each case runs in its own child, so a changed State or input line does not reach the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error(run_in_child(c.steps), c.error, c.culprit);
    }
}

}  // namespace
