/*
 * Lays out both editions' error records as byte arrays at compile time from one message list, then
 * finds messages in them by number. Sizing and filling are separate passes over the list, so both
 * must skip the same messages. A development number is first converted for the edition, then the
 * table is scanned record by record. The runtime numbering arises twice, by counting in
 * build_table and by subtraction in runtime_error_number, and the two must agree.
 */
#include "kernel/error_table.h"

#include <array>

#include "kernel/error_list.h"

namespace kalvo {
namespace {

// Which editions carry a message.
constexpr bool both = false, dev = true;

struct Message {
    int number;  // as the development edition numbers it
    bool development_only;
    const char* text;
};

constexpr Message messages[] = {
#define KALVO_ERROR_MESSAGE(number, name, editions, text) {number, editions, text},
    KALVO_ERROR_LIST(KALVO_ERROR_MESSAGE)
#undef KALVO_ERROR_MESSAGE
};
constexpr int message_count = int(sizeof messages / sizeof messages[0]);
static_assert(message_count == 124);

// The one message whose text names the edition's own executable.
constexpr const char runtime_save_exe_missing[] = "SAVE.EXE -> KALVOT.EXE file not found";

// The test uses the development number, so it belongs to list entries only; in the runtime table
// this record is number 112 (116 - 4).
constexpr const char* text_in(const Message& m, bool runtime) {
    return runtime && m.number == 116 ? runtime_save_exe_missing : m.text;
}

constexpr uint32_t text_length(const char* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr uint32_t table_size(bool runtime) {
    uint32_t size = 0;
    for (const Message& m : messages)
        if (!(runtime && m.development_only)) size += 1 + text_length(text_in(m, runtime)) + 1;
    return size;
}

// The records in increasing order of number; the runtime edition numbers
// its messages consecutively.
template <bool runtime>
constexpr std::array<uint8_t, table_size(runtime)> build_table() {
    std::array<uint8_t, table_size(runtime)> t{};
    uint32_t at = 0;
    int number = 0;
    for (const Message& m : messages) {
        // Skipping before the increment closes the gap: with 87 left out, development message 88
        // is stored as 87.
        if (runtime && m.development_only) continue;
        ++number;
        t[at++] = uint8_t(number);
        for (const char* c = text_in(m, runtime); *c; ++c) t[at++] = uint8_t(*c);
        t[at++] = 0;
    }
    return t;
}

// build_table stores a running count and not the listed number, so a gap or a swap in the list
// would give development messages the wrong numbers.
constexpr bool numbered_in_order() {
    for (int i = 0; i < message_count; ++i)
        if (messages[i].number != i + 1) return false;
    return true;
}
static_assert(numbered_in_order());

constexpr auto development_table = build_table<false>();
constexpr auto runtime_table = build_table<true>();

}  // namespace

ErrorTable error_table_of(bool runtime_edition) {
    if (runtime_edition) return {runtime_table.data(), uint32_t(runtime_table.size()), runtime_last_error};
    return {development_table.data(), uint32_t(development_table.size()), development_last_error};
}

ErrorTable error_table() { return error_table_of(KALVO_RUNTIME_EDITION != 0); }

const char* table_message(const ErrorTable& table, int number) {
    uint32_t at = 0;
    while (at < table.size) {
        int n = table.records[at];
        const char* text = reinterpret_cast<const char*>(table.records + at + 1);
        if (n == number) return text;
        if (n == table.last) break;
        at += 1 + text_length(text) + 1;
    }
    return "";
}

int runtime_error_number(int number) {
    if (number < 1 || number > development_last_error) return 0;
    if (number == err_no_main_file || number == err_no_help_user_word || number == err_no_help_word ||
        number == err_bad_header)
        return 0;
    // Each branch subtracts how many absent errors lie below the number: 90 becomes 89, 100
    // becomes 97, 116 becomes 112. The two help errors must stay adjacent, since a number between
    // them would lose 3 instead of 2.
    if (number < err_no_main_file) return number;
    if (number < err_no_help_user_word) return number - 1;
    if (number < err_bad_header) return number - 3;
    return number - 4;
}

int edition_error_number(int number) {
#if KALVO_RUNTIME_EDITION
    return runtime_error_number(number);
#else
    return number;
#endif
}

const char* error_message(int number) { return table_message(error_table(), edition_error_number(number)); }

}  // namespace kalvo
