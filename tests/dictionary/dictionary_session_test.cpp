// The dictionary's words as a user types them: the program reads the lines
// from its input (stream mode) and the transcript is checked.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::run_program;

// Each call starts a new program, so words defined in one session don't exist in the next. Just
// the output is returned; the other results of the run are dropped.
std::string session(const std::string& lines, const char* program = KALVO_BIN) {
    return run_program(program, {"-m2000"}, {}, lines).output;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DictionarySession, VocabularyAndCurrent) {
    // Naming mywords makes it the context, current copies the context into the current vocabulary,
    // and kalvo then moves the context back, which leaves the two different in the report.
    std::string out = session("vocabulary mywords mywords current kalvo vocs\n");
    EXPECT_TRUE(contains(out, "\nNb of vocabulary defined: 8\nContext vocabulary is: kalvo\n"
                              "Current vocabulary is: mywords\n"))
        << out;
    EXPECT_TRUE(contains(out, "                         mywords  Words:    0  Father: kalvo")) << out;
}

TEST(DictionarySession, ForgetRefusesSystemWordsAndIgnoresUnknownNames) {
    std::string out = session("forget nosuchword\nforget dup\nforget graphics\n");
    // The colon matters: the echo of the typed line contains the name anyway, but an error report
    // would put " :" after it.
    EXPECT_FALSE(contains(out, "nosuchword :")) << out;
    EXPECT_TRUE(contains(out, "\ndup : This word can't be forgotten")) << out;
    EXPECT_TRUE(contains(out, "\ngraphics : This word can't be forgotten")) << out;
}

TEST(DictionarySession, ForgettingAVocabularyClosesTheTable) {
    // vb is defined after va and must survive. The count of 8 is one more than the vocabularies
    // the system starts with, just as in the test with mywords alone.
    std::string out = session("vocabulary va vocabulary vb forget va vocs\n");
    EXPECT_TRUE(contains(out, "Nb of vocabulary defined: 8\n")) << out;
    EXPECT_TRUE(contains(out, "                              vb  Words:    0  Father: kalvo")) << out;
    EXPECT_FALSE(contains(out, " va  Words:")) << out;
}

TEST(DictionarySession, NameErrors) {
    struct Case {
        const char* line;
        const char* report;
    } cases[] = {
        {"vocabulary dup\n", "\ndup : Already defined as word, cannot be redefined as vocabulary"},
        {"vocabulary screen\n", "\nscreen : Already defined as vocabulary"},
        {"vocabulary\n", "\nNo word name was specified"},
        {"' nosuch\n", "\nnosuch : Word not defined"},
        {"forget\n", "\nNo word name was specified"},
    };
    // One session per line, so that no report can depend on an earlier error.
    for (const Case& c : cases) EXPECT_TRUE(contains(session(c.line), c.report)) << c.line;
}

TEST(DictionarySession, TickAndExecute) {
    // The report's stack shows what execute left.
    std::string out = session("' KalvoVersion execute nosuch\n");
    // All three cells come from KalvoVersion; the address that ' pushed was taken by execute. The
    // unknown word nosuch is there to provoke the report.
    EXPECT_TRUE(contains(out, "\nStack: 0 49 0 \n")) << out;
}

TEST(DictionarySession, WordsOfAnEmptyVocabularyAndTheRoot) {
    std::string out = session("vocabulary tiny tiny xwords\n");
    // The listing goes on from the empty vocabulary to the root. The word counts here and in the
    // runtime edition's test must follow when a root word is added or removed.
    EXPECT_TRUE(contains(out, "\n\nVocabulary: tiny                              Number of words:    0\n<empty>"
                              "\n\nVocabulary: kalvo                             Number of words:  432\n"))
        << out;
}

// vocabulary mywords mywords current : x ;  then kalvo selects the root
// again, where x is not found.
TEST(DictionarySession, AWordGoesIntoTheCurrentVocabulary) {
    std::string out = session("vocabulary mywords mywords current : x ;\nx kalvo x\n");
    if (contains(out, "Sorry, this function is not yet implemented")) GTEST_SKIP() << "colon definitions not built";
    EXPECT_TRUE(contains(out, "\nx : Word not found and not a number")) << out;
    // First and last occurrence coincide, so there is exactly one report. The check above is
    // needed as well, since with no report at all both searches would return npos and be equal.
    EXPECT_EQ(out.find("x : Word not found"), out.rfind("x : Word not found")) << out;  // the first x ran
}

TEST(DictionarySession, TheRuntimeEditionLeavesTheToolsOutAndKeepsDirInTheRoot) {
    std::string out = session("vocs\n", KALVOT_BIN);
    EXPECT_TRUE(contains(out, "\nvocs : Word not found and not a number")) << out;
    out = session("words\n", KALVOT_BIN);
    // dir$ straight after the heading shows that it is listed in the root itself.
    EXPECT_TRUE(contains(out, "\n\nVocabulary: kalvo                             Number of words:  410\ndir$ WordSize "))
        << out;
    out = session("editor\n", KALVOT_BIN);  // no such vocabulary
    EXPECT_TRUE(contains(out, "\neditor : Word not found and not a number")) << out;
    out = session("vocabulary mywords\n", KALVOT_BIN);
    // A successful definition reports nothing; the name followed by " :" would be an error.
    EXPECT_FALSE(contains(out, "mywords :")) << out;
}

}  // namespace
