// A booted system over a fresh drive of its own, for the file words: they
// run through their machine code (run_word), take names and lines from
// strings in the test's own data (valid string addresses, as the system's
// own strings are), and the drive's host files are read and written
// directly.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_words.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/dos_files.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/host_files.h"

namespace kalvo::testing {

using Stack = std::vector<int32_t>;

// A string with its header, in static storage.
struct alignas(4) StaticString {
    StringHeader header;
    char body[1024];

    // Sets the text; max 0 means a maximum of the text's length.
    int32_t set(const std::string& text, uint32_t max = 0, uint16_t growth_step = 0) {
        header = {uint32_t(text.size()), max ? max : uint32_t(text.size()), -1, growth_step, 0};
        std::memset(body, 0, sizeof body);
        std::memcpy(body, text.data(), text.size());
        return address();
    }
    int32_t address() const { return int32_t(uintptr_t(body)); }
    std::string text() const { return std::string(body, header.length); }
};

// In the executable's data: the string check takes no heap address.
inline StaticString file_names[4];
inline StaticString file_data;
inline StaticString file_line;

class FileFixture : public ::testing::Test {
public:
    void SetUp() override {
        boot_dictionary();
        char pattern[] = "/tmp/kalvo-file-words-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::filesystem::canonical(pattern);
        platform::drive_init(root.c_str());
    }
    void TearDown() override {
        for (uint16_t h = 0; h < 20; ++h)
            if (h != sys.HelpHandle) platform::dos_close(h);
        std::filesystem::remove_all(root);
        platform::drive_init(KALVO_BUILD_DRIVE);
    }

    // A DOS name as a string (one of a few, so that two can be in use).
    int32_t name(const std::string& dos_name) { return file_names[next_name++ % 4].set(dos_name); }

    void put(const std::string& host_name, const std::string& content) { write_host_file(root / host_name, content); }
    std::string content(const std::string& host_name) { return host_file_content(root / host_name); }

    // Runs a word; its one result, or the stack when it leaves another
    // number of cells.
    Stack run(const char* word, Stack input) { return run_word(word, std::move(input)); }
    int32_t result(const char* word, Stack input) {
        Stack out = run(word, std::move(input));
        EXPECT_EQ(out.size(), 1u) << word;
        return out.empty() ? 0 : out.back();
    }
    static int32_t status() { return FileIOStatus; }

    int32_t open(const std::string& dos_name, int32_t mode) {
        int32_t handle = result("Open-File", {name(dos_name), mode});
        EXPECT_GE(handle, 0) << dos_name << ": status " << status();
        return handle;
    }
    // Writes text through Write-File.
    int32_t write(int32_t handle, const std::string& text) {
        file_data.set(text);
        return result("Write-File", {handle, file_data.address(), int32_t(text.size())});
    }

    static void set_line_separator(const std::string& separator) {
        auto* header = reinterpret_cast<StringHeader*>(uintptr_t(variable_block(var_LineSep_string)));
        header->length = uint32_t(separator.size());
        std::memcpy(header + 1, separator.c_str(), separator.size() + 1);
    }

    std::filesystem::path root;
    int next_name = 0;
};

}  // namespace kalvo::testing
