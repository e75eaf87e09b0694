// Random sequences of string words over fixed and dynamic strings, from a
// fixed seed, against a small model of what each word does to lengths,
// maxima and texts; dust between the steps, and no byte outside the
// strings' blocks ever touched. A step the model says a word refuses is
// left out (the refusals are the session transcript's business).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/string_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// What one string of the session should hold: max is compared with the header's max_length, and
// step chooses between refusing and growing when a text does not fit.
struct ModelString {
    const char* name;
    uint32_t max;
    uint32_t step;  // 0: fixed
    std::string text;
};

// Checked only when a text needs growth, so the spare room of the last block can still be filled:
// step 8 at 300 characters gives a maximum of 303.
constexpr uint32_t longest_dynamic = 300;  // keeps the guards and records few

// The largest maximum of a block of whole steps, one byte kept back. For step 8, 7 gives 7, while
// 8 and 10 both give 15. The step must not be 0.
uint32_t grown_max(uint32_t needed, uint32_t step) { return (needed / step + 1) * step - 1; }

class Model {
public:
    // Small maxima bring the edges up often: f3 takes one character from the copy words but none
    // from $!, and d2 starts without room.
    std::vector<ModelString> strings = {
        {"f1", 20, 0, ""}, {"f2", 7, 0, ""}, {"f3", 1, 0, ""},
        {"d1", 4, 8, ""},  {"d2", 0, 1, ""}, {"d3", 10, 3, ""},
    };

    // A new text for s, or false when the word refuses it (or it would
    // make a dynamic string longer than the soak lets it be).
    bool store(ModelString& s, const std::string& text, bool up_to_maximum) {
        uint32_t n = uint32_t(text.size());
        // At n equal to the maximum the two rules part: seven characters fit f2 through $CopyChars
        // but not through $!. On d1, four characters by $! already grow the maximum from 4 to 7.
        bool fits = up_to_maximum ? n <= s.max : n < s.max;
        if (!fits) {
            if (s.step == 0 || n > longest_dynamic) return false;
            s.max = grown_max(n, s.step);
        }
        s.text = text;
        return true;
    }
    void shrink(ModelString& s) {
        // The least block for the text, with 16 bytes of header. "ab" at step 8 gives 24, so a
        // maximum of 15 falls to 7; a fresh d1 has a block of 21 and keeps its maximum of 4, since
        // shrinking must never enlarge. Needs a step other than 0.
        uint32_t block = (uint32_t(s.text.size()) / s.step + 1) * s.step + 16;
        if (block < s.max + 17) s.max = block - 17;
    }
};

class Soak {
public:
    // Defines the session's strings from the model's own list, so both sides start with the same
    // names, maxima and steps.
    explicit Soak(uint32_t seed) : random(seed) {
        for (const ModelString& s : model.strings) {
            std::string def = std::to_string(s.max) + (s.step ? " " + std::to_string(s.step) + " dstring " : " fstring ") + s.name;
            session.define(def.c_str());
        }
    }

    // Gives 0 to n - 1; for n = 0 it gives 0 and draws nothing from the generator.
    uint32_t below(uint32_t n) { return n ? uint32_t(random() % n) : 0; }
    ModelString& any() { return model.strings[below(uint32_t(model.strings.size()))]; }
    // Draws again until a string with a step turns up; this ends only because the model's list
    // holds dynamic strings.
    ModelString& dynamic_one() {
        for (;;) {
            ModelString& s = any();
            if (s.step) return s;
        }
    }
    std::string random_text() {
        std::string t;
        // Six letters and at most twelve characters, so that searches and comparisons find matches
        // often enough.
        for (uint32_t n = below(13); n > 0; --n) t += char('a' + below(6));
        return t;
    }

    // A source: a named string, or a literal in the scratch string.
    struct Source {
        std::string forth;
        // A copy, so it stays valid when source and destination are the same string and the model
        // changes that string.
        std::string text;
    };
    Source source() {
        if (below(3) == 0) {
            std::string t = random_text();
            return {"\" " + t + "\"", t};
        }
        // May be the destination itself, which puts lines such as "d1 d1 $add drop" into the run.
        ModelString& s = any();
        return {s.name, s.text};
    }

    // One step: a line, what it must leave, whether the model allows it.
    bool step(std::string& line, Stack& expected, std::string& what) {
        ModelString& dest = any();
        Source src = source();
        std::string d = dest.name;
        expected.clear();
        switch (below(14)) {
        case 0:
            what = "$!";
            line = src.forth + " " + d + " $!";
            return model.store(dest, src.text, false);
        case 1:
            what = "$add";
            // The drop removes the body address that $add leaves, so the expected stack stays
            // empty.
            line = src.forth + " " + d + " $add drop";
            return model.store(dest, dest.text + src.text, false);
        case 2:
            what = "add$";
            line = d + " " + src.forth + " add$ drop";
            return model.store(dest, dest.text + src.text, false);
        case 3: {
            what = "$replace";
            // Reaches one past the end of the text, a position refused even for an empty source.
            uint32_t pos = below(uint32_t(dest.text.size()) + 2);
            line = src.forth + " " + d + " " + std::to_string(pos) + " $replace";
            // A replacement may not lengthen the text: in six characters, two fit at 4 but not at
            // 5. Returning here also keeps pos valid for std::string::replace.
            if (pos + src.text.size() > dest.text.size()) return false;
            dest.text.replace(pos, src.text.size(), src.text);
            return true;
        }
        case 4: {
            what = "$CopyToChar";
            uint32_t pos = below(uint32_t(src.text.size()) + 1);
            char stop = char('a' + below(6));
            line = src.forth + " " + std::to_string(pos) + " '" + stop + " " + d + " $CopyToChar";
            std::string part = src.text.substr(pos);
            // The stop character is left out: "fabcd" from 1 up to 'c' gives "ab". If it does not
            // occur, find returns npos and the whole rest is taken.
            return model.store(dest, part.substr(0, part.find(stop)), true);
        }
        case 5: {
            what = "$CopyChars";
            // The count may run past the end of the source; substr cuts it there, as the word is
            // expected to.
            uint32_t pos = below(uint32_t(src.text.size()) + 1), n = below(15);
            line = src.forth + " " + std::to_string(pos) + " " + std::to_string(n) + " " + d + " $CopyChars";
            return model.store(dest, src.text.substr(pos, n), true);
        }
        case 6:
            what = "$uppercase";
            line = d + " $uppercase";
            for (char& c : dest.text) c = char(std::toupper(c));
            return true;
        case 7:
            what = "$lowercase";
            line = d + " $lowercase";
            for (char& c : dest.text) c = char(std::tolower(c));
            return true;
        case 8: {
            what = "$shrink";
            // Takes its own string, because dest may be a fixed one, for which shrink would divide
            // by zero.
            ModelString& s = dynamic_one();
            line = std::string(s.name) + " $shrink drop";
            model.shrink(s);
            return true;
        }
        case 9:
            what = "$len $mlen";
            line = d + " $len " + d + " $mlen";
            expected = {int32_t(dest.text.size()), int32_t(dest.max)};
            return true;
        case 10:
            what = "$==";
            line = src.forth + " " + d + " $==";
            expected = {src.text == dest.text ? -1 : 0};
            return true;
        case 11: {
            what = "$find";
            // $find leaves the body address under the position; nip removes it, leaving the index
            // or -1.
            line = src.forth + " " + d + " $find nip";
            size_t at = dest.text.find(src.text);
            expected = {at == std::string::npos ? -1 : int32_t(at)};
            return true;
        }
        case 12: {
            what = "$<";
            line = src.forth + " " + d + " $<";
            expected = {src.text < dest.text ? -1 : 0};
            return true;
        }
        default:
            what = "$searchchr";
            // Capitals occur only in texts that $uppercase has changed, so the search also tests
            // that case counts.
            char c = char('A' + below(6));
            uint32_t pos = below(uint32_t(dest.text.size()) + 1);
            line = "'" + std::string(1, c) + " " + d + " " + std::to_string(pos) + " $searchchr";
            size_t at = dest.text.find(c, pos);
            expected = {at == std::string::npos ? -1 : int32_t(at)};
            return true;
        }
    }

    ::testing::AssertionResult matches() {
        // Compares every string and not just the destination, so a word that spoils a neighbour is
        // noticed at that step.
        for (const ModelString& s : model.strings) {
            std::string text = session.text(s.name);
            const StringHeader& h = session.header(s.name);
            if (text != s.text || h.max_length != s.max)
                return ::testing::AssertionFailure()
                       << s.name << ": \"" << text << "\" max " << h.max_length << ", the model: \"" << s.text
                       << "\" max " << s.max;
        }
        return ::testing::AssertionSuccess();
    }

    std::mt19937 random;
    Model model;
    StringSession session;
};

TEST(StringSoak, RandomWordsOverFixedAndDynamicStringsFollowTheModel) {
    Soak soak(20261225);
    int ran = 0;
    for (int i = 0; i < 3000; ++i) {
        // The generator is not part of Model, so putting the model back does not repeat the
        // refused draw; the next turn goes on with new numbers.
        Model before = soak.model;
        std::string line, what;
        Stack expected;
        if (!soak.step(line, expected, what)) {
            soak.model = before;
            continue;
        }
        ++ran;
        SCOPED_TRACE("step " + std::to_string(i) + ": " + line);
        // The model has already taken the step here, so the session must run the line before the
        // two are compared.
        Stack left = soak.session.run_word_by_word(line);
        // Stops at the first difference, as later steps would build on a state the model no longer
        // describes.
        ASSERT_EQ(left, expected);
        ASSERT_TRUE(soak.matches());
        soak.session.compact();
        ASSERT_TRUE(soak.session.intact());
        ASSERT_TRUE(soak.matches()) << "after dust";
    }
    // Guards against a soak that passes because the model refused nearly everything: more than two
    // thirds of the turns must really run.
    EXPECT_GT(ran, 2000);
}

}  // namespace
