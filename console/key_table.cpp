#include "console/key_table.h"

#include <cstring>

#include "kernel/bios_output.h"
#include "kernel/program_exit.h"
#include "platform/devices/irq.h"
#include "files/file_primitives.h"

namespace kalvo {

KeyRecord key_table[key_records_max + 1];

namespace {

// A file's records are read here first, so that a short or unreadable file
// leaves the table in use as it was.
KeyRecord incoming[key_records_max + 1];

struct KeyName {
    const uint16_t* link;  // the record's plain-code field, once linked
    const char* name;
};

KeyName key_names[key_name_count] = {
    {nullptr, "INS"}, {nullptr, "DEL"},  {nullptr, "HOME"}, {nullptr, "END"},  {nullptr, "PGUP"},
    {nullptr, "PGDN"}, {nullptr, "UP"},  {nullptr, "DOWN"}, {nullptr, "LEFT"}, {nullptr, "RIGHT"},
    {nullptr, "ESC"}, {nullptr, "N-+"},  {nullptr, "N--"},  {nullptr, "F1"},   {nullptr, "F2"},
    {nullptr, "F3"},  {nullptr, "F4"},   {nullptr, "F5"},   {nullptr, "F6"},   {nullptr, "F7"},
    {nullptr, "F8"},  {nullptr, "F9"},   {nullptr, "F10"},  {nullptr, "F11"},  {nullptr, "F12"},
    {nullptr, "A"},   {nullptr, "Z"},    {nullptr, "E"},    {nullptr, "R"},    {nullptr, "T"},
    {nullptr, "Y"},   {nullptr, "U"},    {nullptr, "I"},    {nullptr, "O"},    {nullptr, "P"},
    {nullptr, "Q"},   {nullptr, "S"},    {nullptr, "D"},    {nullptr, "F"},    {nullptr, "G"},
    {nullptr, "H"},   {nullptr, "J"},    {nullptr, "K"},    {nullptr, "L"},    {nullptr, "M"},
    {nullptr, "W"},   {nullptr, "X"},    {nullptr, "C"},    {nullptr, "V"},    {nullptr, "B"},
    {nullptr, "N"},
};

// Names are compared byte for byte, the NUL included.
int find_named_record(const KeyRecord* table, const char* name) {
    size_t bytes = std::strlen(name) + 1;
    for (int i = 0; i < key_records_max && table[i].scan != 0; ++i)
        if (std::memcmp(table[i].name, name, bytes) == 0) return i;
    return -1;
}

// The first key name that the last layout read lacked.
int missing_name = 0;

// Reads the records into incoming and writes its terminator.
KeyFileStatus read_layout(uint16_t handle) {
    uint16_t count = 0;
    FileResult got = file_read(handle, &count, 2);
    // More than 110 records would not fit the table: refused as a bad format.
    if (got.carry || got.value != 2 || count > key_records_max) return KeyFileStatus::bad_format;
    uint32_t bytes = uint32_t(count) * sizeof(KeyRecord);
    got = file_read(handle, incoming, bytes);
    if (got.carry || got.value != bytes) return KeyFileStatus::bad_format;
    incoming[count].scan = 0;
    return KeyFileStatus::loaded;
}

}  // namespace

const char* key_name(int entry) { return entry >= 0 && entry < key_name_count ? key_names[entry].name : nullptr; }

const uint16_t* named_key_codes(int entry) {
    return entry >= 0 && entry < key_name_count ? key_names[entry].link : nullptr;
}

uint16_t named_key_code(int entry, KeyClass c) {
    const uint16_t* codes = named_key_codes(entry);
    return codes ? codes[c] : 0;
}

int link_key_names(KeyRecord* table) {
    int found[key_name_count];
    for (int e = 0; e < key_name_count; ++e) {
        found[e] = find_named_record(table, key_names[e].name);
        if (found[e] < 0) return e;
    }
    for (int e = 0; e < key_name_count; ++e) {
        KeyRecord& r = table[found[e]];
        for (int c = 0; c < key_class_count; ++c)
            if (r.codes[c] == key_code_none) r.codes[c] = synthesized_key_code(KeyClass(c), r.scan);
        key_names[e].link = key_table[found[e]].codes;
    }
    return -1;
}

KeyFileStatus load_key_table(const char* dos_name, uint16_t& dos_error) {
    // Deny-all sharing: nobody changes the file while it is read.
    constexpr uint8_t read_deny_all = 0x10;
    FileResult opened = file_open(dos_name, read_deny_all);
    if (opened.carry) {
        dos_error = uint16_t(opened.value);
        return KeyFileStatus::open_failed;
    }
    uint16_t handle = uint16_t(opened.value);
    KeyFileStatus status = read_layout(handle);
    file_close(handle);
    if (status != KeyFileStatus::loaded) return status;
    int missing = link_key_names(incoming);
    if (missing >= 0) {
        missing_name = missing;
        return KeyFileStatus::name_missing;
    }
    // The interrupt handler reads the table: it sees the old one or the new.
    bool enabled = platform::irq_enabled();
    platform::irq_disable();
    std::memcpy(key_table, incoming, sizeof key_table);
    if (enabled) platform::irq_enable();
    return status;
}

void end_with_invalid_key_file() {
    bios_print("Invalid key file, at ");
    bios_print_hex8(uint32_t(uintptr_t(key_names[missing_name].name)));
    bios_print(" ");
    leave_program(1);
}

}  // namespace kalvo
