// The listings' exact text on a small dictionary: words, xwords and vocs.
#include "dictionary/dictionary_words.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Each test starts from a booted dictionary of seven vocabularies plus a small one of known words,
// so the text a listing word prints can be foretold. The tests capture that text with printed()
// and compare it with strings built by the two padding helpers below. The root's count of 432 is
// part of the expected text, so a built-in word added to the root changes it here.
class Listings : public ::testing::Test {
protected:
    void SetUp() override {
        boot_dictionary();
        tiny = create_vocabulary("tiny");
        // CurrentVoc decides where define puts the words, ContextVoc where words and xwords start
        // listing. SetUp therefore ends with the root current and tiny as context.
        sys.CurrentVoc = tiny;
        for (const char* name : {"one", "two", "three", "four"}) define(name);
        uint32_t hidden = define("rt_hidden");
        // The mark keeps the word out of the listing but not out of the count: tiny reports 5
        // words and shows four.
        word_record(hidden)->Attributes |= attr::run_time;
        sys.CurrentVoc = 0;
        sys.ContextVoc = tiny;
    }
    uint32_t tiny = 0;
};

// The text must not be longer than the width: the difference is unsigned, so it would wrap to a
// huge length and the string constructor would throw.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }
std::string right(const std::string& s, size_t width) { return std::string(width - s.size(), ' ') + s; }

TEST_F(Listings, WordsListsTheChainNewestFirstWithoutRunTimeWords) {
    std::string out = printed(word_words);
    std::string tiny_block = "\r\n\r\nVocabulary: " + pad("tiny", 32) + "  Number of words:    5\r\n" +
                             "four three two one ";
    EXPECT_EQ(out.substr(0, tiny_block.size()), tiny_block);
    std::string root_header = "\r\n\r\nVocabulary: " + pad("kalvo", 32) + "  Number of words:  432\r\n";
    // This has to hold before the next line cuts both blocks off, because substr throws when its
    // start lies past the end.
    ASSERT_EQ(out.substr(tiny_block.size(), root_header.size()), root_header);
    std::string root_words = out.substr(tiny_block.size() + root_header.size());
    EXPECT_EQ(root_words.rfind("WordSize ", 0), 0u) << root_words.substr(0, 40);  // the newest first
    EXPECT_EQ(root_words.find("rt_do "), std::string::npos);
    // The blank on each side keeps a longer name that merely contains this one from matching.
    EXPECT_EQ(root_words.find(" interpret "), std::string::npos);
    EXPECT_NE(root_words.find(" dup "), std::string::npos);
    EXPECT_EQ(out.find("Vocabulary: graphics"), std::string::npos);  // not on the chain
}

TEST_F(Listings, ALineEndComesBeforeTheWordThatReachesTheScreenWidth) {
    variable_cell(var_cols) = 12;
    std::string out = printed(word_words);
    // four(5) three(11) two: 15 reaches 12, so a line end first; one(8).
    EXPECT_NE(out.find("  Number of words:    5\r\nfour three \r\ntwo one \r\n\r\n"), std::string::npos) << out;
}

TEST_F(Listings, AnEmptyVocabulary) {
    // With tiny current, void becomes its son. The chain is then void, tiny, root, so tiny's block
    // must follow the empty one.
    sys.CurrentVoc = tiny;
    sys.ContextVoc = create_vocabulary("void");
    std::string out = printed(word_words);
    EXPECT_EQ(out.rfind("\r\n\r\nVocabulary: " + pad("void", 32) + "  Number of words:    0\r\n<empty>\r\n\r\n"
                        "Vocabulary: tiny",
                        0),
              0u)
        << out.substr(0, 200);
}

TEST_F(Listings, XwordsListsOnlyTheUsersWords) {
    sys.CurrentVoc = 0;
    // It raises the root's count to 433, which still includes the built-in words that xwords
    // leaves out.
    define("mine");
    std::string out = printed(word_xwords);
    std::string expected = "\r\n\r\nVocabulary: " + pad("tiny", 32) + "  Number of words:    5\r\n" +
                           "four three two one " + "\r\n\r\nVocabulary: " + pad("kalvo", 32) +
                           "  Number of words:  433\r\n" + "mine ";
    EXPECT_EQ(out, expected);
}

TEST_F(Listings, VocsListsTheTableInOrder) {
    std::string out = printed(word_vocs);
    std::string expected = "\r\nNb of vocabulary defined: 8\r\nContext vocabulary is: tiny"
                           "\r\nCurrent vocabulary is: kalvo";
    const struct {
        const char* name;
        const char* words;
    } rows[] = {{"kalvo", "432"},  {"editor", "14"}, {"screen", "56"},   {"fkeys", "55"},
                {"serial", "17"},  {"portio", "6"},  {"graphics", "35"}, {"tiny", "5"}};
    for (const auto& r : rows) {
        expected += "\r\n" + right(r.name, 32) + "  Words:" + right(r.words, 5);
        expected += std::string(r.name) == "kalvo" ? "          root" : "  Father: kalvo";
    }
    EXPECT_EQ(out, expected);
}

TEST_F(Listings, CountsFollowTheBase) {
    variable_cell(var_base) = 16;
    std::string out = printed(word_vocs);
    // 432 is 1*256 + 11*16 + 0, so 1B0 in base 16, still set right in five columns.
    EXPECT_NE(out.find(right("kalvo", 32) + "  Words:  1B0"), std::string::npos) << out;
}

}  // namespace
