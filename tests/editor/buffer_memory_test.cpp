// The editor's buffer memory: the forty empty buffers of start-up, growth in
// steps of 1024 that moves the later texts, the lines of a text and the line
// buffer, and the swap files that let forty buffers share a small -e.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/editor_messages.h"
#include "editor/file_load.h"
#include "editor/file_save.h"
#include "editor/swap_files.h"
#include "editor/text_lines.h"
#include "tests/support/editor_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using kalvo::testing::EditorFixture;
using kalvo::testing::script;

using BufferMemory = EditorFixture;

std::string file_text(int k);

class SmallBufferMemory : public EditorFixture {
public:
    SmallBufferMemory() : EditorFixture(16) {}

    static std::string file_name(int k) { return "F" + std::to_string(k) + ".FTH"; }
    // Selects buffer k and loads its file there.
    LoadResult load_into(int k) {
        EXPECT_TRUE(select_buffer(k)) << k;
        put(file_name(k), file_text(k));
        return load_file(file_name(k).c_str(), false);
    }
    // Loads the files of buffers from, from + 1, ... while they load whole;
    // the buffer whose load stopped, or -1.
    int load_until_stopped(int from) {
        for (int k = from; k < buffer_count; ++k)
            if (load_into(k) != LoadResult::loaded) return k;
        return -1;
    }
};

void set_line_buffer(const std::string& text) {
    std::memset(editor_state.line_buffer, ' ', line_max);
    std::memcpy(editor_state.line_buffer, text.data(), text.size());
}
std::string line_buffer() { return std::string(editor_state.line_buffer, line_buffer_length()); }

// Makes line n of the current buffer the current line, as the key commands do.
void go_to_line(uint32_t n) {
    ASSERT_TRUE(store_line());
    BufferRecord& b = current_buffer();
    uint32_t line = b.text;
    for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(next_line(line));
    b.current_line = line;
    b.line_number = n;
    load_line();
}

TEST_F(BufferMemory, StartUpGivesFortyEmptyBuffers) {
    EXPECT_EQ(uint32_t(editor_state.used), 640u);
    EXPECT_EQ(editor_state.current, 0);
    EXPECT_EQ(uint8_t(editor_state.insert_mode), flag_on);
    EXPECT_EQ(sys.EditorBufferSize, 64u * 1024);
    for (int k = 0; k < buffer_count; ++k) {
        const BufferRecord& b = buffer(k);
        EXPECT_EQ(uint32_t(b.text), sys.EditorBuffers + 16u * k);
        EXPECT_EQ(text_of(k), "\r\n\x1A");
        EXPECT_EQ(uint32_t(b.line_count), 1u);
        EXPECT_EQ(uint32_t(b.current_line), uint32_t(b.text));
        EXPECT_EQ(uint32_t(b.selection_start), none);
        for (int m = 0; m < mark_count; ++m) EXPECT_EQ(uint32_t(b.mark_lines[m]), none);
        EXPECT_EQ(uint8_t(b.resident), flag_on);
        EXPECT_EQ(uint8_t(b.modified), 0);
        EXPECT_STREQ(b.file_name, "");
    }
    EXPECT_EQ(sys.EditorActive, flag_on) << "the fixture's; start-up clears it";
}

TEST_F(BufferMemory, NextAndPreviousLineStopAtTheEnds) {
    put("L.FTH", "one\r\n\r\nthree\r\n");
    ASSERT_EQ(load_file("L.FTH", false), LoadResult::loaded);
    uint32_t start = current_buffer().text, line = start + 1;
    EXPECT_TRUE(next_line(line));
    EXPECT_EQ(line, start + 5);
    EXPECT_EQ(line_length(line), 0u);
    EXPECT_TRUE(next_line(line));
    EXPECT_EQ(line, start + 7);
    EXPECT_FALSE(next_line(line)) << "the last line";
    EXPECT_EQ(line, start + 7);
    EXPECT_TRUE(previous_line(line, start));
    EXPECT_EQ(line, start + 5);
    EXPECT_FALSE(previous_line(line, start)) << "the first line reached";
    EXPECT_EQ(line, start);
    EXPECT_FALSE(previous_line(line, start));
    EXPECT_EQ(line, start);
}

TEST_F(BufferMemory, StoreLineGrowsByStepsAndMovesTheLaterTexts) {
    put("B.FTH", "later text\r\n");
    ASSERT_TRUE(select_buffer(1));
    ASSERT_EQ(load_file("B.FTH", false), LoadResult::loaded);
    ASSERT_TRUE(select_buffer(0));
    EXPECT_EQ(line_buffer(), "");
    set_line_buffer(std::string(line_max, 'x'));
    ASSERT_TRUE(store_line());
    EXPECT_EQ(text_of(0), std::string(line_max, 'x') + "\r\n\x1A");
    EXPECT_EQ(uint32_t(buffer(0).capacity), 1024u);
    EXPECT_EQ(text_of(1), "later text\r\n\x1A");
    EXPECT_EQ(uint32_t(buffer(1).current_line), uint32_t(buffer(1).text));
    expect_memory_consistent();
    // Shrinking gives no memory back; the text closes up.
    set_line_buffer("ab");
    ASSERT_TRUE(store_line());
    EXPECT_EQ(text_of(0), "ab\r\n\x1A");
    EXPECT_EQ(uint32_t(buffer(0).capacity), 1024u);
    // A second line in the middle of the text.
    put("M.FTH", "1\r\n2\r\n3\r\n");
    ASSERT_EQ(load_file("M.FTH", false), LoadResult::loaded);
    go_to_line(1);
    EXPECT_EQ(line_buffer(), "2");
    set_line_buffer("two  ");
    go_to_line(2);
    EXPECT_EQ(text_of(0), "1\r\ntwo\r\n3\r\n\x1A");
    EXPECT_EQ(uint32_t(buffer(0).size), 12u);
    expect_memory_consistent();
}

TEST_F(BufferMemory, GrowthTakesTheSmallestStepThatFits) {
    // From the 16 of a fresh buffer: 1024 holds 16 + 1008.
    ASSERT_TRUE(make_room(1008));
    EXPECT_EQ(uint32_t(current_buffer().capacity), 1024u);
    ASSERT_TRUE(make_room(12));
    EXPECT_EQ(uint32_t(current_buffer().capacity), 1024u) << "size 1023 is below 1024";
    ASSERT_TRUE(make_room(1));
    EXPECT_EQ(uint32_t(current_buffer().capacity), 2048u) << "size 1024 is not";
    ASSERT_TRUE(make_room(3000));
    EXPECT_EQ(uint32_t(current_buffer().capacity), 5120u);
    EXPECT_EQ(uint32_t(current_buffer().size), 3u + 1008 + 12 + 1 + 3000);
    EXPECT_EQ(uint32_t(editor_state.used), 640u - 16 + 5120);
    EXPECT_EQ(uint32_t(buffer(1).text), uint32_t(buffer(0).text) + 5120);
    expect_memory_consistent();
}

// Text of buffer k's file: nine lines that name it, 900 bytes, so that a
// loaded buffer owns 1024 bytes.
std::string file_text(int k) {
    std::string text;
    for (int i = 0; i < 9; ++i) {
        std::string line = "buffer " + std::to_string(k) + " line " + std::to_string(i) + " ";
        line.resize(98, char('a' + (k + i) % 26));
        text += line + "\r\n";
    }
    return text;
}
std::string edited(std::string text) { return text.replace(0, 6, "EDITED"); }

TEST_F(SmallBufferMemory, FortyBuffersShareSixteenKilobytesThroughTheirSwapFiles) {
    std::vector<std::string> expected(buffer_count);
    for (int k = 0; k < buffer_count; ++k) {
        ASSERT_EQ(load_into(k), LoadResult::loaded) << k;
        expected[k] = file_text(k);
        // Every other buffer is changed and left modified on another line.
        if (k % 2 == 0) {
            set_line_buffer("EDITED" + file_text(k).substr(6, 92));
            current_buffer().modified = flag_on;
            expected[k] = edited(expected[k]);
        }
        go_to_line(uint32_t(k % 9));
        expect_memory_consistent();
    }
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(script.prompts.empty()) << "every modified buffer had its file";
    int swapped = 0;
    for (int k = 0; k < buffer_count; ++k) {
        const BufferRecord& b = buffer(k);
        std::string temp = "KALVO/TEMP/BUFF_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".TMP";
        if (b.resident == flag_on) {
            EXPECT_GT(k, 20) << "the lowest-numbered buffers go first";
            continue;
        }
        ++swapped;
        EXPECT_EQ(uint32_t(b.capacity), 16u);
        EXPECT_EQ(uint32_t(b.saved_capacity), 1024u);
        EXPECT_EQ(uint32_t(b.saved_size), expected[k].size() + 1);
        EXPECT_EQ(content(temp), expected[k] + "\x1A") << "the temp file holds the text and its end mark";
        // A modified buffer went to its file first.
        EXPECT_EQ(content(file_name(k)), expected[k]) << k;
        EXPECT_EQ(uint8_t(b.modified), 0) << k;
    }
    EXPECT_GE(swapped, 20);
    // Each comes back intact, with its cursor, as others make room for it.
    for (int k = 0; k < buffer_count; ++k) {
        ASSERT_TRUE(select_buffer(k)) << k;
        EXPECT_EQ(text_of(k), expected[k] + "\x1A") << k;
        EXPECT_EQ(uint32_t(current_buffer().line_count), 9u);
        EXPECT_EQ(uint32_t(current_buffer().line_number), uint32_t(k % 9));
        EXPECT_EQ(line_buffer(), expected[k].substr(100 * (k % 9), 98)) << k;
        EXPECT_EQ(uint8_t(current_buffer().resident), flag_on);
        EXPECT_FALSE(exists("KALVO/TEMP/BUFF_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".TMP"))
            << "read back, the temp file goes";
        expect_memory_consistent();
    }
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(SmallBufferMemory, AnUnnamedModifiedBufferIsNamedBeforeItIsSwappedOut) {
    set_line_buffer(std::string(100, 'u'));
    ASSERT_TRUE(store_line());
    current_buffer().modified = flag_on;
    ASSERT_EQ(uint32_t(buffer(0).capacity), 1024u);
    // Escaping the prompt fails the swap-out, and so the room search.
    int k = load_until_stopped(1);
    ASSERT_GT(k, 0);
    EXPECT_EQ(script.prompts, std::vector<std::string>{"Save in which file ? "});
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    EXPECT_EQ(uint8_t(buffer(0).resident), flag_on);
    EXPECT_EQ(text_of(0), std::string(100, 'u') + "\r\n\x1A");
    expect_memory_consistent();
    // Named at the prompt, it is saved and goes.
    script.inputs = {std::string("ZERO")};
    EXPECT_EQ(load_into(k), LoadResult::loaded);
    EXPECT_EQ(content("ZERO.FTH"), std::string(100, 'u') + "\r\n");
    EXPECT_EQ(uint8_t(buffer(0).resident), 0);
    EXPECT_STREQ(buffer(0).file_name, "ZERO.FTH");
}

TEST_F(SmallBufferMemory, WithoutATempDirectoryTheMemoryIsFullAndNothingIsLost) {
    std::filesystem::remove_all(root / "KALVO" / "TEMP");
    int k = load_until_stopped(0);
    ASSERT_GT(k, 0);
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    for (int i = 0; i < k; ++i) {
        EXPECT_EQ(uint8_t(buffer(i).resident), flag_on) << i;
        EXPECT_EQ(text_of(i), file_text(i) + "\x1A") << i;
    }
    expect_memory_consistent();
}

TEST_F(SmallBufferMemory, AFileLargerThanTheMemoryStopsWithTheLinesThatFit) {
    std::string file;
    for (int i = 0; i < 300; ++i) file += std::string(98, char('a' + i % 26)) + "\r\n";
    put("HUGE.FTH", file);
    EXPECT_EQ(load_file("HUGE.FTH", false), LoadResult::stopped);
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    uint32_t lines = current_buffer().line_count;
    EXPECT_GT(lines, 100u);
    EXPECT_EQ(text_of(0), file.substr(0, 100 * lines) + "\x1A");
    EXPECT_STREQ(current_buffer().file_name, "");
    expect_memory_consistent();
}

TEST_F(SmallBufferMemory, RoomThatCannotBeMadeChangesNothing) {
    put("A.FTH", file_text(0));
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    uint32_t size = current_buffer().size, used = editor_state.used;
    EXPECT_FALSE(make_room(sys.EditorBufferSize - used));
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    EXPECT_EQ(uint32_t(current_buffer().size), size);
    EXPECT_EQ(uint32_t(editor_state.used), used);
    EXPECT_EQ(text_of(0), file_text(0) + "\x1A");
    // The largest growth that leaves 1024 bytes spare still succeeds.
    EXPECT_TRUE(make_room(sys.EditorBufferSize - used - 1024 - 1));
    expect_memory_consistent();
    // Now nothing can grow: taking the last spare bytes of the capacity, a
    // longer line cannot be stored, and selecting another buffer keeps it in
    // the line buffer rather than lose it.
    EXPECT_TRUE(make_room(current_buffer().capacity - current_buffer().size - 1));
    set_line_buffer(std::string(line_max, 'q'));
    script.messages.clear();
    EXPECT_FALSE(select_buffer(1));
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    EXPECT_EQ(editor_state.current, 0);
    EXPECT_EQ(line_buffer(), std::string(line_max, 'q'));
}

TEST_F(SmallBufferMemory, ABufferThatCannotComeBackStaysSwappedOut) {
    put("A.FTH", file_text(0));
    ASSERT_EQ(load_file("A.FTH", false), LoadResult::loaded);
    ASSERT_TRUE(select_buffer(1));
    ASSERT_TRUE(swap_out(0));
    std::filesystem::remove(root / "KALVO" / "TEMP" / "BUFF_00.TMP");
    EXPECT_FALSE(select_buffer(0));
    EXPECT_EQ(script.messages, std::vector<uint32_t>{2});
    EXPECT_EQ(uint8_t(buffer(0).resident), 0);
    EXPECT_EQ(line_buffer(), "");
    // Nothing of it can be written over its file.
    EXPECT_FALSE(save_buffer(0));
    EXPECT_EQ(content("A.FTH"), file_text(0));
    expect_memory_consistent();
}

}  // namespace

namespace {

// A reference of the forty texts as lists of lines, checked against the
// buffer memory, the temp files and the files after each of many random
// edits, selections and saves: buffers swap out and come back all the time
// in 16 KB.
class RandomEdits : public SmallBufferMemory {
public:
    using Lines = std::vector<std::string>;
    static std::string joined(const Lines& lines) {
        std::string s;
        for (const std::string& l : lines) s += l + "\r\n";
        return s;
    }
    static std::string temp_name(int k) {
        return "KALVO/TEMP/BUFF_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".TMP";
    }
    void expect_agreement(const std::vector<Lines>& model, int step) {
        expect_memory_consistent();
        for (int k = 0; k < buffer_count; ++k) {
            const BufferRecord& b = buffer(k);
            std::string text = joined(model[k]);
            if (b.resident == flag_on) {
                ASSERT_EQ(text_of(k), text + "\x1A") << "step " << step << ", buffer " << k;
            } else {
                ASSERT_EQ(content(temp_name(k)), text + "\x1A") << "step " << step << ", buffer " << k;
                ASSERT_EQ(content(file_name(k)), text) << "step " << step << ", buffer " << k;
            }
            ASSERT_EQ(uint32_t(b.line_count), model[k].size());
        }
    }
};

TEST_F(RandomEdits, EveryTextAgreesWithItsReference) {
    std::vector<Lines> model(buffer_count);
    for (int k = 0; k < buffer_count; ++k) {
        for (int i = 0; i < 5; ++i) model[k].push_back("b" + std::to_string(k) + "l" + std::to_string(i));
        put(file_name(k), joined(model[k]));
        ASSERT_TRUE(select_buffer(k));
        ASSERT_EQ(load_file(file_name(k).c_str(), false), LoadResult::loaded);
    }
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    };
    int returns = 0;  // selections that read a buffer back
    for (int step = 0; step < 1500; ++step) {
        uint32_t op = next(10);
        int k = editor_state.current;
        if (op < 4) {
            int j = int(next(buffer_count));
            if (buffer(j).resident != flag_on) ++returns;
            ASSERT_TRUE(select_buffer(j)) << step;
        } else if (op < 9) {
            uint32_t n = next(uint32_t(model[k].size()));
            std::string text(next(line_max + 1), ' ');
            for (char& c : text) c = char('a' + next(26));
            go_to_line(n);
            set_line_buffer(text);
            ASSERT_TRUE(store_line()) << step;
            current_buffer().modified = flag_on;
            model[k][n] = text;
        } else {
            ASSERT_TRUE(save_buffer(k)) << step;
            ASSERT_EQ(content(file_name(k)), joined(model[k])) << step;
        }
        expect_agreement(model, step);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(returns, 100);
    EXPECT_TRUE(script.messages.empty());
}

}  // namespace
