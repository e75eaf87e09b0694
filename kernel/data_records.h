// The data directory: 16-byte records, each describing one block of the Data
// Dict Area. Compiled code reaches a block through its record at each access,
// so blocks can move.
//   0 NxtFreed  4 WordNb(16)  6 Size  10 Addr  14 Thread  15 flags
#pragma once
#include <cstdint>

namespace kalvo {

#pragma pack(push, 1)
struct DataRecord {
    int32_t NxtFreed;  // -1 while the record describes a block
    uint16_t WordNb;
    uint32_t Size;
    uint32_t Addr;
    uint8_t Thread;
    uint8_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(DataRecord) == 16);

constexpr uint32_t data_record_addr_offset = 10;  // where built-in code finds a block
constexpr uint32_t max_data_records = 1536;
constexpr uint32_t ddir_area_size = max_data_records * sizeof(DataRecord);  // 24576

namespace data_flag {
constexpr uint8_t automatic = 0x01;
constexpr uint8_t dynamic = 0x02;
constexpr uint8_t marked = 0x04;
constexpr uint8_t reclaimed = 0x08;
}  // namespace data_flag

// A string's 16-byte header, in the bytes before its body.
#pragma pack(push, 1)
struct StringHeader {
    uint32_t length;
    uint32_t max_length;
    int32_t owner;  // data-record offset of the block, or -1
    uint16_t growth_step;
    uint16_t word_number;
};
#pragma pack(pop)
static_assert(sizeof(StringHeader) == 16);

}  // namespace kalvo
