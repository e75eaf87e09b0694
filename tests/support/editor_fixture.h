// A booted system with a small buffer memory (-e) over a fresh drive of its
// own (with \KALVO\TEMP), the editor active, and scripted dialogs in place
// of the status line: the messages shown are recorded, the questions and
// prompts answered from lists the test fills.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "kernel/system_vars.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/dos_files.h"
#include "tests/support/host_files.h"
#include "tests/support/system_boot.h"

namespace kalvo::testing {

struct ScriptedDialogs {
    std::vector<uint32_t> messages;
    std::vector<std::string> questions, prompts;
    std::deque<bool> answers;                        // yes/no; none left: no
    std::deque<std::optional<std::string>> inputs;  // nullopt: Escape; none left: Escape
};
inline ScriptedDialogs script;

inline void scripted_message(uint32_t code) { script.messages.push_back(code); }
inline bool scripted_yes_no(const char* question) {
    script.questions.push_back(question);
    if (script.answers.empty()) return false;
    bool answer = script.answers.front();
    script.answers.pop_front();
    return answer;
}
inline bool scripted_input(const char* prompt, uint32_t max, char* out) {
    script.prompts.push_back(prompt);
    if (script.inputs.empty() || !script.inputs.front()) {
        if (!script.inputs.empty()) script.inputs.pop_front();
        return false;
    }
    std::string text = script.inputs.front()->substr(0, max);
    script.inputs.pop_front();
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

class EditorFixture : public ::testing::Test {
public:
    // More start-up options (such as the scrap's -s) after -m and -e.
    explicit EditorFixture(int buffer_kilobytes = 64, std::vector<std::string> more_options = {})
        : kilobytes(buffer_kilobytes), options(std::move(more_options)) {}

    void SetUp() override {
        if (sys.HelpHandle) platform::dos_close(sys.HelpHandle);
        std::vector<std::string> args = {"-m2000", "-e" + std::to_string(kilobytes)};
        args.insert(args.end(), options.begin(), options.end());
        boot(args);
        sys.ForthParamSp = sys.ParamStackTop[0];
        sys.ForthReturnSp = sys.ReturnStackTop[0];
        char pattern[] = "/tmp/kalvo-editor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::filesystem::canonical(pattern);
        std::filesystem::create_directories(root / "KALVO" / "TEMP");
        platform::drive_init(root.c_str());
        script = ScriptedDialogs{};
        editor::dialogs = editor::EditorDialogs{scripted_message, scripted_yes_no, scripted_input};
        sys.EditorActive = editor::flag_on;
    }
    void TearDown() override {
        sys.EditorActive = 0;
        editor::install_default_dialogs();
        for (uint16_t h = 0; h < 20; ++h)
            if (h != sys.HelpHandle) platform::dos_close(h);
        std::filesystem::remove_all(root);
        platform::drive_init(KALVO_BUILD_DRIVE);
    }

    void put(const std::string& host_name, const std::string& content) {
        std::filesystem::create_directories((root / host_name).parent_path());
        write_host_file(root / host_name, content);
    }
    std::string content(const std::string& host_name) { return host_file_content(root / host_name); }
    bool exists(const std::string& host_name) { return std::filesystem::exists(root / host_name); }

    // Buffer k's text, end mark included, as it lies in the buffer memory.
    static std::string text_of(int k) {
        const editor::BufferRecord& b = editor::buffer(k);
        return std::string(reinterpret_cast<const char*>(uintptr_t(b.text)), b.size);
    }

    // The texts lie back to back, the used count is their capacities' sum,
    // and every capacity is 16 or a multiple of 1024.
    static void expect_memory_consistent() {
        uint32_t at = sys.EditorBuffers, used = 0;
        for (int k = 0; k < editor::buffer_count; ++k) {
            const editor::BufferRecord& b = editor::buffer(k);
            uint32_t text = b.text, capacity = b.capacity, size = b.size;
            EXPECT_EQ(text, at) << "buffer " << k;
            EXPECT_TRUE(capacity == 16 || capacity % 1024 == 0) << "buffer " << k << ": " << capacity;
            EXPECT_LE(size, capacity) << "buffer " << k;
            at += capacity;
            used += capacity;
        }
        EXPECT_EQ(used, uint32_t(editor::editor_state.used));
        EXPECT_LE(used, sys.EditorBufferSize);
    }

    std::filesystem::path root;
    int kilobytes;
    std::vector<std::string> options;
};

}  // namespace kalvo::testing
