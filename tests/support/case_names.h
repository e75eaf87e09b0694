// Test names for the rows of a table of cases: the row's description with
// everything but letters and digits as '_', and its index (names must be
// unique and GoogleTest takes only those characters).
#pragma once
#include <cctype>
#include <cstddef>
#include <string>

namespace kalvo::testing {

inline std::string case_name(const char* what, size_t index) {
    std::string name;
    for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(index);
}

}  // namespace kalvo::testing
