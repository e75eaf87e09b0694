// Finding words and vocabularies by name along the search order, and the
// word that owns a code address.
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

class WordSearch : public ::testing::Test {
protected:
    void SetUp() override { boot_dictionary(); }
};

TEST_F(WordSearch, NamesCompareWithoutCaseOfLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"DUP2", "dup2", true},    {"KalvoVersion", "KALVOVERSION", true}, {"dup", "dup2", false},
        {"dup2", "dup", false},    {"[", "{", false},   // 0x5B and 0x7B differ by 0x20 but are no letters
        {"@", "`", false},         {"\xE9", "\xC9", false},  // only a..z fold
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(names_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST_F(WordSearch, FindsBuiltInWordsWhateverTheCase) {
    uint32_t code, word;
    ASSERT_TRUE(kalvo::find_word("kalvoversion", code, word));
    EXPECT_STREQ(word_record(word)->Name, "KalvoVersion");
    EXPECT_EQ(code, word_record(word)->Code);
    EXPECT_FALSE(kalvo::find_word("KalvoVersio", code, word));
    EXPECT_FALSE(kalvo::find_word("nosuchword", code, word));
}

TEST_F(WordSearch, TheSearchOrderIsTheChainFromTheContextToTheRoot) {
    sys.ContextVoc = voc_offset_of("graphics");
    EXPECT_GE(found("SetPixel"), 0);        // graphics itself
    EXPECT_GE(found("dup"), 0);             // its father, the root
    EXPECT_EQ(found("cls"), -1);            // screen is a sibling, not on the chain
    sys.ContextVoc = 0;
    EXPECT_EQ(found("SetPixel"), -1);
}

TEST_F(WordSearch, NewestWordAndSonVocabularyHide) {
    uint32_t first = define("twin");
    uint32_t second = define("TWIN");
    EXPECT_EQ(found("twin"), int32_t(second));

    uint32_t son = create_vocabulary("son");
    sys.CurrentVoc = son;
    uint32_t in_son = define("twin");
    EXPECT_EQ(found("twin"), int32_t(second));  // the son is not on the chain yet
    sys.ContextVoc = son;
    EXPECT_EQ(found("twin"), int32_t(in_son));
    EXPECT_NE(first, second);
}

TEST_F(WordSearch, SmudgedWordsAreSkipped) {
    uint32_t old_one = define("sq");
    uint32_t open = define("sq");
    word_record(open)->Attributes |= attr::smudge;
    EXPECT_EQ(found("sq"), int32_t(old_one));
    word_record(old_one)->Attributes |= attr::smudge;
    EXPECT_EQ(found("sq"), -1);
}

TEST_F(WordSearch, AVocabularyIsVisibleWhenItsFatherIsOnTheChain) {
    uint32_t a = create_vocabulary("va");
    sys.CurrentVoc = a;
    uint32_t b = create_vocabulary("vb");  // a son of va
    uint32_t voc;
    ASSERT_TRUE(find_vocabulary("VA", voc));
    EXPECT_EQ(voc, a);
    EXPECT_FALSE(find_vocabulary("vb", voc));  // va is not on the chain
    sys.ContextVoc = a;
    ASSERT_TRUE(find_vocabulary("vb", voc));
    EXPECT_EQ(voc, b);
    sys.ContextVoc = b;
    ASSERT_TRUE(find_vocabulary("kalvo", voc));  // the root always
    EXPECT_EQ(voc, 0u);
    ASSERT_TRUE(find_vocabulary("graphics", voc));  // a son of the root, on the chain
    EXPECT_FALSE(find_vocabulary("nosuchvoc", voc));
}

TEST_F(WordSearch, TheWordContainingAnAddress) {
    uint32_t w = define("owner", 12);
    const WordRecord* r = word_record(w);
    EXPECT_EQ(word_containing(r->Code), int32_t(w));
    EXPECT_EQ(word_containing(r->Code + 11), int32_t(w));
    EXPECT_EQ(word_containing(r->Code + 12), -1);  // the end of the compiled code
    const WordRecord* quit = kalvo::testing::find_word("quit");
    EXPECT_EQ(word_containing(quit->Code + 1), 0);
    // A record without a name owns nothing.
    word_record(w)->Name[0] = 0;
    EXPECT_EQ(word_containing(r->Code), -1);
}

TEST_F(WordSearch, TheNewestWordOfTheCurrentVocabulary) {
    uint32_t voc = create_vocabulary("empty");
    sys.CurrentVoc = voc;
    EXPECT_EQ(int32_t(newest_word_of_current()), -1);
    uint32_t w = define("first");
    EXPECT_EQ(newest_word_of_current(), w);
}

}  // namespace
