// Whole host files of a test's drive, read and written directly.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kalvo::testing {

inline void write_host_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string host_file_content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kalvo::testing
