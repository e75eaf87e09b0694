// A booted system with named strings, each block fenced by guard blocks
// that hold a pattern, and a pattern in the free bytes below the lowest
// block: whatever a string word writes outside the block it owns shows up
// in intact(). Lines run through the interpreter; the strings are reached
// through their words, so that a grown dynamic string is found where its
// word now points.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "tests/support/compiler_session.h"

namespace kalvo::testing {

class StringSession : public CompilerSession {
public:
    static constexpr uint8_t guard_byte = 0xA5;
    static constexpr uint32_t guard_size = 32;
    static constexpr uint32_t free_fence = 4096;  // bytes below DataLow that nothing may touch

    StringSession() { add_guard(); }

    // Defines a string with a line such as "10 fstring f", then fences it.
    void define(const char* source) {
        line(source);
        add_guard();
    }

    uint32_t body(const char* name) {
        set_stack({});
        line(name);
        uint32_t b = uint32_t(stack().back());
        set_stack({});
        return b;
    }
    StringHeader& header(const char* name) {
        return *reinterpret_cast<StringHeader*>(uintptr_t(body(name) - sizeof(StringHeader)));
    }
    std::string text(const char* name) {
        uint32_t b = body(name);
        return std::string(reinterpret_cast<const char*>(uintptr_t(b)), header(name).length);
    }
    // Sets the characters directly, the header's length with them.
    void set_text(const char* name, const std::string& t) {
        StringHeader& h = header(name);
        ASSERT_LE(t.size(), h.max_length) << name;
        char* p = reinterpret_cast<char*>(uintptr_t(body(name)));
        std::memcpy(p, t.data(), t.size());
        p[t.size()] = 0;
        h.length = uint32_t(t.size());
    }

    // A line that ran on an empty stack, the stack it left.
    Stack run(const char* source) { return run_line(source); }

    // The same, one word at a time (a literal with its text), with intact()
    // after each; the first damage fails the test.
    Stack run_word_by_word(const std::string& source) {
        set_stack({});
        for (const std::string& piece : pieces(source)) {
            line(piece.c_str());
            ::testing::AssertionResult ok = intact();
            EXPECT_TRUE(ok) << "after " << piece;
            if (!ok) break;
        }
        Stack s = stack();
        set_stack({});
        return s;
    }

    // Every guard block and the fence below the data still hold the pattern,
    // and a block that grew since the last call is fenced too.
    ::testing::AssertionResult intact() {
        for (uint32_t record : guards) {
            const DataRecord& r = record_at(record);
            const auto* p = reinterpret_cast<const uint8_t*>(uintptr_t(r.Addr));
            for (uint32_t i = 0; i < guard_size; ++i)
                if (p[i] != guard_byte) return ::testing::AssertionFailure() << "guard block touched at " << i;
        }
        uint32_t lowest = lowest_block_seen();
        for (uint32_t a = fenced_low; a < fenced_high; ++a)
            if (a < lowest && *reinterpret_cast<const uint8_t*>(uintptr_t(a)) != guard_byte)
                return ::testing::AssertionFailure() << "free byte touched " << (fenced_high - a) << " below the data";
        if (sys.DataLow != fenced_high) add_guard();
        return ::testing::AssertionSuccess();
    }

    // dust, then a new fence under the moved blocks.
    void compact() {
        dust();
        fence_free_bytes();
    }

private:
    static std::vector<std::string> pieces(const std::string& source) {
        std::vector<std::string> out;
        for (size_t i = 0; i < source.size();) {
            if (source[i] == ' ') {
                ++i;
                continue;
            }
            size_t end = source.find(' ', i);
            if (end == std::string::npos) end = source.size();
            std::string word = source.substr(i, end - i);
            if (word == "\"" || word == ".\"" || word == "s\"" || word == "c\"") {
                size_t quote = source.find('"', end + 1);
                end = quote == std::string::npos ? source.size() : quote + 1;
            }
            out.push_back(source.substr(i, end - i));
            i = end;
        }
        return out;
    }
    static DataRecord& record_at(uint32_t offset) {
        return *reinterpret_cast<DataRecord*>(uintptr_t(sys.DdirArea + offset));
    }
    void add_guard() {
        Allotted g = allot_record(guard_size, BlockKind::plain);
        std::memset(reinterpret_cast<void*>(uintptr_t(g.address)), guard_byte, guard_size);
        guards.push_back(g.record);
        fence_free_bytes();
    }
    // The record slots past the used ones forget their old blocks, so that
    // a block given back at once during a line is still seen afterwards.
    void fence_free_bytes() {
        fenced_high = sys.DataLow;
        fenced_low = sys.DataLow - free_fence;
        std::memset(reinterpret_cast<void*>(uintptr_t(fenced_low)), guard_byte, free_fence);
        std::memset(reinterpret_cast<void*>(uintptr_t(sys.DdirArea + sys.DdirUsed)), 0, ddir_area_size - sys.DdirUsed);
    }
    // The lowest address a block has had since the fence: a block that was
    // the lowest may go back at once and a smaller one take its top part.
    static uint32_t lowest_block_seen() {
        uint32_t low = sys.DataLow;
        for (uint32_t o = 0; o < ddir_area_size; o += sizeof(DataRecord)) {
            const DataRecord& r = record_at(o);
            if (r.Addr != 0 && r.Addr < low && !(r.Flags & data_flag::reclaimed)) low = r.Addr;
        }
        return low;
    }

    std::vector<uint32_t> guards;
    uint32_t fenced_low = 0, fenced_high = 0;
};

}  // namespace kalvo::testing
