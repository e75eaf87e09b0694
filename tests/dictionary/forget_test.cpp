// Forgetting words and vocabularies: what goes, what stays, and how code
// space and word records come back.
#include <functional>

#include "dictionary/dictionary_words.h"
#include "tests/support/dictionary_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

class Forget : public ::testing::Test {
protected:
    void SetUp() override {
        boot_dictionary();
        start_used = sys.NiaUsed;
        start_here = sys.CodeHere;
        start_root_words = voc_record(0)->WordsNb;
        start_root_last = voc_record(0)->LastWord;
    }
    void expect_back_at_start() {
        EXPECT_EQ(sys.NiaUsed, start_used);
        EXPECT_EQ(sys.CodeHere, start_here);
        EXPECT_EQ(voc_record(0)->WordsNb, start_root_words);
        EXPECT_EQ(voc_record(0)->LastWord, start_root_last);
        EXPECT_EQ(word_record(uint32_t(start_root_last))->NextWord, -1);
        EXPECT_EQ(end_mark_after_words(), -3);
    }
    uint32_t start_used = 0, start_here = 0, start_root_words = 0;
    int32_t start_root_last = 0;
};

uint8_t first_code_byte(uint32_t word) { return *reinterpret_cast<uint8_t*>(uintptr_t(word_record(word)->Code)); }

TEST_F(Forget, AWordTakesEveryNewerWordWithItWhateverItsVocabulary) {
    define("a", 8);
    uint32_t other = create_vocabulary("other");
    sys.CurrentVoc = other;
    define("b", 12);
    sys.CurrentVoc = 0;
    define("c", 4);
    forget_name("A");
    expect_back_at_start();
    EXPECT_EQ(voc_record(other)->WordsNb, 0u);
    EXPECT_EQ(voc_record(other)->LastWord, -1);
    EXPECT_EQ(found("c"), -1);
    EXPECT_EQ(sys.NbVocs, 8u);  // vocabularies stay
}

TEST_F(Forget, AnOlderNamesakeIsFoundAgain) {
    uint32_t older = define("twin");
    define("twin");
    forget_name("twin");
    EXPECT_EQ(found("twin"), int32_t(older));
    EXPECT_EQ(voc_record(0)->LastWord, int32_t(older));
    EXPECT_EQ(word_record(older)->NextWord, -1);
}

TEST_F(Forget, AnUnknownNameDoesNothing) {
    define("kept");
    uint32_t used = sys.NiaUsed, here = sys.CodeHere;
    auto run = run_in_child([] { forget_name("nosuchword"); });
    EXPECT_TRUE(run.returned()) << run.output;
    EXPECT_EQ(run.output, "");
    forget_name("nosuchword");
    EXPECT_EQ(sys.NiaUsed, used);
    EXPECT_EQ(sys.CodeHere, here);
}

// The open definition owns every byte compiled since its header: taking it
// away (as the error routine does) gives them all back.
TEST_F(Forget, TheOpenDefinitionGivesBackAllItsCode) {
    uint32_t w = create_header_named("half");
    word_record(w)->Attributes = attr::colon | attr::smudge;
    for (int i = 0; i < 10; ++i) emit_byte(0x90);
    forget_from(w);
    expect_back_at_start();
}

TEST_F(Forget, Refusals) {
    struct Case {
        const char* what;
        std::function<void()> steps;
        int error;
        const char* culprit;
    } cases[] = {
        {"a System word", [] { forget_name("dup"); }, err_cannot_forget, "dup"},
        {"System words reached from below", [] { forget_from(0); }, err_cannot_forget, "gmode_or"},
        {"no name",
         [] {
             set_line("");
             word_forget();
         },
         err_no_word_name, ""},
        {"in compile state",
         [] {
             sys.State = 0xFF;
             set_line("x");
             word_forget();
         },
         err_not_executing, ""},
        {"between [ and ]",
         [] {
             define("older");
             sys.DefWord = create_header_named("open");
             word_record(sys.DefWord)->Attributes = attr::colon | attr::smudge;
             set_line("older");
             word_forget();
         },
         err_bad_brackets, ""},
        {"a used word",
         [] {
             uint32_t used = define("used");
             word_record(used)->Uses = 1;
             define("user");
             forget_name("used");
         },
         err_word_used, "used"},
        {"a built-in vocabulary", [] { forget_name("graphics"); }, err_cannot_forget, "graphics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error(run_in_child(c.steps), c.error, c.culprit);
    }
}

// The words already forgotten when a used word stops forget stay forgotten.
TEST_F(Forget, AUsedWordStopsForgetWhereItStands) {
    auto run = run_in_child([] {
        uint32_t used = define("used");
        word_record(used)->Uses = 1;
        define("newer");
        platform::register_restore([] {
            const char* verdict = found("newer") < 0 && found("used") >= 0 ? "[newer gone, used kept]" : "[?]";
            for (const char* p = verdict; *p; ++p) platform::video_teletype(uint8_t(*p));
        });
        forget_name("used");
    });
    expect_error(run, err_word_used, "used");
    EXPECT_NE(run.output.find("[newer gone, used kept]"), std::string::npos) << run.output;
}

// A vocabulary tree in the middle of the table:
//   kalvo: ... y(7) z(8, son of y) x(9) q(10, son of x)
class ForgetVocabulary : public Forget {
protected:
    void SetUp() override {
        Forget::SetUp();
        y = create_vocabulary("y");
        sys.CurrentVoc = y;
        z = create_vocabulary("z");
        sys.CurrentVoc = 0;
        x = create_vocabulary("x");
        sys.CurrentVoc = x;
        q = create_vocabulary("q");
    }
    uint32_t in(uint32_t voc, const char* name, uint32_t size = 8) {
        sys.CurrentVoc = voc;
        return define(name, size);
    }
    uint32_t x = 0, y = 0, z = 0, q = 0;
};

TEST_F(ForgetVocabulary, TheTreeGoesAndTheTableClosesUp) {
    uint32_t in_y = in(y, "wy");
    uint32_t in_x = in(x, "wx");
    in(z, "wz");
    uint32_t in_q = in(q, "wq");
    uint32_t in_root = in(0, "wroot");
    sys.CurrentVoc = q;
    forget_name("Y");

    ASSERT_EQ(sys.NbVocs, 9u);
    EXPECT_EQ(end_mark_after_vocabularies(), -1);
    EXPECT_STREQ(voc_record(7 * 45)->Name, "x");
    EXPECT_STREQ(voc_record(8 * 45)->Name, "q");
    EXPECT_EQ(voc_record(7 * 45)->Father, 0);
    EXPECT_EQ(voc_record(8 * 45)->Father, 7 * 45);  // followed its father
    EXPECT_EQ(word_record(in_x)->VocPtr, 7 * 45);
    EXPECT_EQ(word_record(in_q)->VocPtr, 8 * 45);
    EXPECT_EQ(sys.CurrentVoc, 8u * 45);
    EXPECT_EQ(sys.ContextVoc, 0u);
    EXPECT_EQ(words_of(7 * 45), std::vector<std::string>{"wx"});
    EXPECT_EQ(words_of(8 * 45), std::vector<std::string>{"wq"});
    EXPECT_GE(found("wroot"), 0);
    EXPECT_EQ(found("wy"), -1);
    // wy had newer words after it: its record is a hole, empty and in no list.
    EXPECT_STREQ(word_record(in_y)->Name, "");
    EXPECT_EQ(word_containing(word_record(in_y)->Code), -1);
    EXPECT_EQ(sys.NiaUsed, in_root + 84);
}

TEST_F(ForgetVocabulary, CodeSpaceComesBackOnlyFromTheEnd) {
    uint32_t a = in(y, "a", 8);
    uint32_t b = in(x, "b", 12);
    uint32_t c = in(y, "c", 16);
    forget_name("y");
    // c ended the code: its space is back. a lies below b's live code: kept.
    EXPECT_EQ(sys.CodeBase + sys.CodeHere, word_record(b)->Code + 12);
    EXPECT_EQ(first_code_byte(b), 0xC3);
    EXPECT_EQ(sys.NiaUsed, b + 84);  // c's record was the last: it went
    EXPECT_STREQ(word_record(a)->Name, "");
    (void)c;
    // A new word's code does not overlap b's.
    x = voc_offset_of("x");  // closed up
    uint32_t d = in(x, "d", 4);
    EXPECT_EQ(word_record(d)->Code, word_record(b)->Code + 12);

    // Once b and d go, the hole that a left is at the end and comes back too.
    sys.CurrentVoc = 0;
    forget_name("x");
    expect_back_at_start();
    EXPECT_EQ(sys.NbVocs, 7u);
}

TEST_F(ForgetVocabulary, OnlyASonOfTheContextCanGo) {
    auto run = run_in_child([this] {
        sys.ContextVoc = y;
        forget_vocabulary(x);  // x is a son of the root, not of y
    });
    expect_error(run, err_vocabulary_not_son, "x");
    // z is visible when y is the context, and is its son.
    sys.ContextVoc = y;
    in(z, "wz");
    forget_name("z");
    EXPECT_EQ(sys.NbVocs, 10u);
    EXPECT_STREQ(voc_record(8 * 45)->Name, "x");
    EXPECT_EQ(sys.ContextVoc, y);
}

TEST_F(ForgetVocabulary, ACurrentVocabularyThatGoesLeavesTheContextCurrent) {
    in(z, "wz");
    sys.CurrentVoc = z;
    forget_name("y");
    EXPECT_EQ(sys.CurrentVoc, sys.ContextVoc);
    EXPECT_EQ(sys.CurrentVoc, 0u);
}

}  // namespace
