// The cross-reference index: what compiling records, what forget and an
// error take away, the records and both indexes, the record area's limit,
// and winf's report of a word's callers and calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tools_session.h"
#include "tools/cross_reference.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// A copy of a record's three fields, so that whole lists can be compared with == and printed by
// gtest when they differ.
struct Ref {
    uint32_t caller, called, count;
    bool operator==(const Ref&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ref& r) {
    return os << "(" << r.caller << ", " << r.called << ", " << r.count << ")";
}

// The records in use, in the order of one index.
std::vector<Ref> in_order_of(uint32_t& (*index)(uint32_t)) {
    // index is caller_index or called_index. Each gives, for a position in its sorted order, the
    // number of a record, and the first CrossRefUsed positions are in use.
    std::vector<Ref> refs;
    for (uint32_t p = 0; p < sys.CrossRefUsed; ++p) {
        const CrossRefRecord& r = cross_reference_record(index(p));
        refs.push_back({r.caller, r.called, r.count});
    }
    return refs;
}
// Sorted by caller, then by called word.
std::vector<Ref> in_caller_order() { return in_order_of(caller_index); }
// Sorted by called word, then by caller.
std::vector<Ref> in_called_order() { return in_order_of(called_index); }

class CrossReference : public ::testing::Test {
protected:
    ToolsSession s;
    // Offsets of the words' records, the form in which cross references name words. They stay 0
    // until define_abc has run.
    uint32_t a = 0, b = 0, c = 0;
    // Leaves three records: b calls a twice, which is one record with count 2, and c calls a and b
    // once each.
    void define_abc() {
        s.line(": a ;");
        s.line(": b a a ;");
        s.line(": c a b ;");
        a = s.offset("a");
        b = s.offset("b");
        c = s.offset("c");
    }
};

TEST_F(CrossReference, CompiledCallsBecomeRecordsSortedBothWays) {
    define_abc();
    EXPECT_EQ(in_caller_order(), (std::vector<Ref>{{b, a, 2}, {c, a, 1}, {c, b, 1}}));
    // Both orders happen to agree for these words: a's callers b and c come first, then b's caller
    // c.
    EXPECT_EQ(in_called_order(), (std::vector<Ref>{{b, a, 2}, {c, a, 1}, {c, b, 1}}));
    // Uses adds up the counts over all callers: 2 from b and 1 from c.
    EXPECT_EQ(s.word("a").Uses, 3);
    EXPECT_EQ(s.word("b").Uses, 1);
    EXPECT_EQ(s.word("c").Uses, 0);
    EXPECT_EQ(sys.CrossRefAllocated, 3u);
    // All ones means that the list of free records is empty; nothing has been freed yet.
    EXPECT_EQ(sys.CrossRefFirstFree, 0xFFFFFFFFu);
}

TEST_F(CrossReference, BuiltInWordsAreNeverRecorded) {
    s.line(": sq dup * ;");
    s.line(": t sq drop 1 . ;");
    // sq calls only built-in words and so has no record as a caller, but as a user's word it is
    // recorded when t calls it.
    EXPECT_EQ(in_caller_order(), (std::vector<Ref>{{s.offset("t"), s.offset("sq"), 1}}));
}

TEST_F(CrossReference, ACompiledTickAndAChildOfAUserDefiningWordAreReferences) {
    s.line(": target ;");
    s.line(": taker ' target drop ;");
    s.line("' target drop");  // execute state: no reference
    s.line(": konst build> 1 allot ! does> @ ;");
    s.line("7 konst seven");
    uint32_t target = s.offset("target"), konst = s.offset("konst");
    // A word made by konst counts as a caller of konst, though its name was given in execute
    // state. The order is that of definition: taker, then seven.
    EXPECT_EQ(in_caller_order(),
              (std::vector<Ref>{{s.offset("taker"), target, 1}, {s.offset("seven"), konst, 1}}));
    EXPECT_EQ(s.word("konst").Uses, 1);
    EXPECT_EQ(s.word("seven").Creator, konst);
}

TEST_F(CrossReference, FreedRecordsAreReusedLastFreedFirst) {
    define_abc();
    s.line(": d c ;");                      // record 3
    // Forgetting a word takes the newer ones too, newest first, so the order in which records are
    // freed is fixed.
    s.line("forget c");                     // d (3), then c (1, 2)
    EXPECT_EQ(in_caller_order(), (std::vector<Ref>{{b, a, 2}}));
    EXPECT_EQ(s.word("a").Uses, 2);
    EXPECT_EQ(sys.CrossRefUsed, 1u);
    // CrossRefUsed falls with the removal, while CrossRefAllocated keeps the highest number of
    // records ever needed.
    EXPECT_EQ(sys.CrossRefAllocated, 4u);
    // c's two records went last: its (c, b) record is the first free one.
    const CrossRefRecord& first_free = cross_reference_record(sys.CrossRefFirstFree);
    // A free record is marked in called and count, and its caller field holds the number of the
    // next free one.
    EXPECT_EQ(first_free.called, 0xFFFFFFFFu);
    EXPECT_EQ(first_free.count, 0xFFFF);
    uint32_t reused = sys.CrossRefFirstFree;
    // Copied now because first_free refers to the record itself, which the next definition fills
    // with its own caller.
    uint32_t next_free = first_free.caller;
    s.line(": e b ;");
    // The new pair sorts after (b, a), so it takes position 1 of the index, but its record is the
    // one freed last.
    EXPECT_EQ(caller_index(1), reused);
    EXPECT_EQ(sys.CrossRefFirstFree, next_free);
    EXPECT_EQ(sys.CrossRefAllocated, 4u);
}

TEST_F(CrossReference, ForgetGivesBackEveryUseOfTheForgottenWords) {
    define_abc();
    // c is newer than b and goes with it, so a loses all three of its uses and can then be
    // forgotten itself.
    s.line("forget b");
    EXPECT_EQ(s.word("a").Uses, 0);
    EXPECT_EQ(sys.CrossRefUsed, 0u);
    s.line("forget a");
    EXPECT_LT(found("a"), 0);
}

// The callers are newer than the words they call, so forgetting a word takes
// its callers first; only a vocabulary that goes without the newer words
// that use its words meets a word still in use.
TEST(CrossReferenceForget, AWordStillCalledFromOutsideAForgottenVocabularyStopsIt) {
    // inner belongs to v, while its caller outer is compiled into kalvo and does not go when v is
    // forgotten.
    const std::vector<std::string> lines = {"vocabulary v", "v current : inner ;", "kalvo current",
                                            "v : outer inner ;", "kalvo forget v"};
    ChildRun run = lines_in_child(lines);
    expect_error(run, err_word_used, "inner");

    // After the caller is gone the vocabulary can go.
    ToolsSession s;
    for (const std::string& l : lines) {
        // Replays the same definitions up to the refused command, so that outer can be forgotten
        // first.
        if (l == "kalvo forget v") break;
        s.line(l);
    }
    EXPECT_EQ(word_record(s.offset("inner"))->Uses, 1);
    s.line("forget outer");
    s.line("kalvo forget v");
    EXPECT_EQ(sys.NbVocs, 7u);
    EXPECT_EQ(sys.CrossRefUsed, 0u);
}

// An error removes the half-compiled word with its references.
TEST(CrossReferenceErrors, AnAbandonedDefinitionTakesItsReferencesWithIt) {
    ChildRun run = run_in_child([] {
        ToolsSession s;
        s.line(": a ;");
        // The check is registered before the line that fails, so that it is in place when the
        // error comes. It captures nothing and therefore finds a by walking the word records.
        platform::register_restore([] {
            const WordRecord* a = nullptr;
            for (uint32_t w = 0; w < sys.NiaUsed; w += sizeof(WordRecord))
                if (std::strcmp(word_record(w)->Name, "a") == 0) a = word_record(w);
            // a itself must survive with no uses left, and the record area must be empty. The
            // verdict is printed because the parent sees only the child's output.
            const char* verdict = a && a->Uses == 0 && sys.CrossRefUsed == 0 ? "[released]" : "[kept]";
            for (const char* p = verdict; *p; ++p) platform::video_teletype(uint8_t(*p));
        });
        s.line(": b a a nosuch ;");
    });
    expect_error(run, err_word_not_found, "nosuch");
    EXPECT_NE(run.output.find("[released]"), std::string::npos) << run.output;
}

// The area holds 5000 records: the next one is refused before anything
// changes, and the session goes on.
TEST(CrossReferenceLimit, TheRecordAfterTheLastIsRefused) {
    ChildRun run = run_in_child([] {
        ToolsSession s;
        s.line(": a ;");
        s.line(": b ;");
        // Fill the area with references to b from callers that are only
        // numbers, without compiling 5000 words.
        uint32_t b = s.offset("b");
        // The callers all differ, since repeating a pair would raise its count and take no new
        // record. The loop makes 4999 records and leaves one free.
        for (uint32_t i = 0; i < cross_reference_records_max - 1; ++i) add_cross_reference(0x100000 + 84 * i, b);
        s.line(": c a ;");  // the 5000th record
        platform::register_restore([] {
            // Checked after the refusal: the count must still be exactly the maximum, neither
            // raised nor lowered.
            const char* verdict = sys.CrossRefUsed == cross_reference_records_max ? "[5000 kept]" : "[?]";
            for (const char* p = verdict; *p; ++p) platform::video_teletype(uint8_t(*p));
        });
        s.line(": d b ;");
    });
    expect_error(run, err_allot_failed, "Words cross references");
    EXPECT_NE(run.output.find("[5000 kept]"), std::string::npos) << run.output;
}

// A count never reaches 0xFFFF, the mark of a free record, and Uses never
// wraps to 0, which would let forget take a word that is still called.
TEST(CrossReferenceLimit, CountsAndUsesStopBelowTheirWidth) {
    ChildRun full_uses = run_in_child([] {
        ToolsSession s;
        s.line(": a ;");
        // Uses is already at the top of its 16 bits, so one more call would wrap it to 0.
        word_record(s.offset("a"))->Uses = 0xFFFF;
        s.line(": b a ;");
    });
    expect_error(full_uses, err_allot_failed, "Words cross references");
    ChildRun full_count = run_in_child([] {
        ToolsSession s;
        s.line(": a ;");
        s.line(": b a ;");
        // Record 0 is the pair (b, a), the first reference of this session. One more call would
        // make its count 0xFFFF. Uses is set to 0xFFFE as well, which leaves it room for one more,
        // so the refusal comes from the count.
        cross_reference_record(0).count = 0xFFFE;
        word_record(s.offset("a"))->Uses = 0xFFFE;
        add_cross_reference(s.offset("b"), s.offset("a"));
    });
    expect_error(full_count, err_allot_failed, "Words cross references");
}

// Random additions and removals keep both indexes sorted and equal to a
// plain model of the pairs.
TEST(CrossReferenceIndexes, StaySortedUnderAdditionsAndRemovals) {
    ToolsSession s;
    s.line(": w0 ; : w1 ; : w2 ; : w3 ; : w4 ; : w5 ; : w6 ; : w7 ;");
    uint32_t base = s.offset("w0");
    // A map ordered by (caller, called) runs in the order that the caller index must have.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> model;
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(13);
    for (int step = 0; step < 3000; ++step) {
        // Word records lie 84 bytes apart, so these are the offsets of w0 to w7. A word may be
        // drawn as its own caller.
        uint32_t caller = base + 84 * (random() % 8), called = base + 84 * (random() % 8);
        // Two steps in three add, one in three removes.
        if (random() % 3) {
            add_cross_reference(caller, called);
            ++model[{caller, called}];
        } else {
            // Removing takes the whole pair whatever its count, and a pair that is not there must
            // be left as nothing, which is also how erase treats it.
            remove_cross_reference(caller, called);
            model.erase({caller, called});
        }
    }
    std::vector<Ref> expected;
    for (const auto& [pair, count] : model) expected.push_back({pair.first, pair.second, count});
    EXPECT_EQ(in_caller_order(), expected);
    // The same pairs, put into the order of the other index: called word first, then caller.
    std::sort(expected.begin(), expected.end(),
              [](const Ref& x, const Ref& y) { return std::pair(x.called, x.caller) < std::pair(y.called, y.caller); });
    EXPECT_EQ(in_called_order(), expected);
    // Eight callers and eight called words make at most 64 pairs at a time, far fewer than the
    // additions made.
    EXPECT_LE(sys.CrossRefAllocated, 64u);  // freed records were reused
}

// ---- winf -------------------------------------------------------------

std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%X", v);
    return s;
}

TEST(Winf, AWordCalledFromThreeOthersOneOfThemTwice) {
    ToolsSession s;
    s.line(": a ;");
    s.line(": b a a ;");
    s.line(": c a ;");
    s.line(": d b a ;");
    // With the base at 16 the expected text shows which numbers follow it and which stay decimal:
    // the record number after # and the size are always decimal.
    s.line("hex");
    const WordRecord& a = s.word("a");
    uint32_t off = s.offset("a");
    // The four users are b twice, c and d. A count stands after a name only when it is above 1, so
    // b is shown as "b:2".
    std::string expected = "\r\n       NIA:  Nb = " + hex(off + 44) + " (#" + std::to_string(off / 84) + ")   Addr = " +
                           hex(sys.NiaArea + off) + "\r\n      Code:  StartAddr = " + hex(a.Code) +
                           "h   EndAddr = " + hex(a.CodeEnd) + "h   Size = " + std::to_string(a.Size) +
                           "\r\n       Voc:  kalvo\r\nAttributes:  Colon definition\r\nUsers nb:  4"
                           "\r\nThis word is called by : \r\n   b:2 c d ";
    EXPECT_EQ(s.out("winf a"), expected);
    EXPECT_EQ(variable_cell(var_base), 16) << "the base comes back";
    std::string d = s.out("winf d");
    // The words called come in the order of the index, not of the source: d is written "b a" but
    // listed as "a b". Having no callers, d gets no section for them.
    EXPECT_NE(d.find("\r\nUsers nb:  0\r\nThis word calls : \r\n   a b "), std::string::npos) << d;
    EXPECT_EQ(d.find("called by"), std::string::npos) << d;
}

TEST(Winf, WordsWithoutUserReferencesAndSystemWords) {
    ToolsSession s;
    s.line(": sq dup * ;");
    std::string sq = s.out("winf sq");
    // substr runs to the end of the output, so this also checks that no list of callers or calls
    // follows.
    EXPECT_EQ(sq.substr(sq.find("\r\nAttributes:")), "\r\nAttributes:  Colon definition\r\nUsers nb:  0");
    std::string dup = s.out("winf DUP");
    // For a system word the report ends with the attributes, without a count of users.
    EXPECT_EQ(dup.substr(dup.find("\r\n       Voc:")),
              "\r\n       Voc:  kalvo\r\nAttributes:  System  Immediate  Colon definition");
    std::string size = s.out("winf WordSize");
    EXPECT_NE(size.find("Attributes:  System  Immediate"), std::string::npos) << size;
    std::string quit = s.out("winf quit");
    EXPECT_NE(quit.find("Attributes:  System  Colon definition"), std::string::npos) << quit;
}

TEST(Winf, AChildShowsItsDefiningWordAndItsRunTimePart) {
    ToolsSession s;
    s.line(": konst build> 1 allot ! does> @ ;");
    s.line("7 konst seven");
    const WordRecord& konst = s.word("konst");
    std::string k = s.out("winf konst");
    uint32_t off = s.offset("konst");
    // The run-time line belongs to the defining word and gives the address of the part after
    // does>.
    EXPECT_NE(k.find("\r\n  Run-time:  Nb = " + hex(off + 48) + "   Addr = " + hex(konst.RunTime) + "\r\n"),
              std::string::npos)
        << k;
    EXPECT_NE(k.find("This word is called by : \r\n   seven "), std::string::npos) << k;
    std::string seven = s.out("winf seven");
    // The child names konst twice: as the word that built it and, through the recorded reference,
    // among the words it calls.
    EXPECT_NE(seven.find("\r\nWord build by the defining-word: konst\r\nUsers nb:  0\r\nThis word calls : \r\n   konst "),
              std::string::npos)
        << seven;
}

TEST(Winf, ANameThatWouldReachTheScreenWidthStartsANewLine) {
    ToolsSession s;
    s.line(": a ; : caller1 a ; : caller2 a ; : caller3 a ;");
    // Set directly in the variable, so the result does not depend on the real screen's width. The
    // 8 columns of a name include the space after it.
    variable_cell(var_cols) = 24;
    // 3 + 8 = 11, + 8 = 19, + 8 = 27 reaches 24: a new line before caller3.
    std::string out = s.out("winf a");
    EXPECT_NE(out.find("This word is called by : \r\n   caller1 caller2 \r\n   caller3 "), std::string::npos) << out;
}

TEST(Winf, BadNames) {
    expect_error(lines_in_child({"winf"}), err_no_word_name);
    expect_error(lines_in_child({"winf nosuch"}), err_word_not_defined, "nosuch");
    // winf works only in execute state; inside a definition it is refused by its own name.
    expect_error(lines_in_child({": x winf ;"}), err_not_compilable, "winf");
}

}  // namespace
