// The dictionary's records, byte for byte.
//
// Vocabulary record (45 bytes, at most 50 in the Vocabulary area):
//   0 Name[33]  33 Father  37 LastWord  41 WordsNb
// Word record (84 bytes, at most 2000 in the Names Infos Area):
//   0 Name[33]  33 Attributes  34 VocPtr(16)  36 PrevWord  40 NextWord
//  44 Code  48 RunTime  52 CodeEnd  56 Size(16)  58 Creator  62 Uses(16)
//  64 SrcFile[13]  77 SrcLine  81 reserved[3]
// A word is named by its record's byte offset (word number = offset / 84), a
// vocabulary by its record's offset (a multiple of 45); -1 means none.
#pragma once
#include <cstdint>

#include "kernel/system_vars.h"

namespace kalvo {

constexpr int name_max = 32;  // characters; the field holds the NUL too

#pragma pack(push, 1)
struct VocRecord {
    char Name[name_max + 1];
    int32_t Father;
    int32_t LastWord;
    uint32_t WordsNb;
};

struct WordRecord {
    char Name[name_max + 1];
    uint8_t Attributes;
    uint16_t VocPtr;
    int32_t PrevWord;
    int32_t NextWord;
    uint32_t Code;
    uint32_t RunTime;
    uint32_t CodeEnd;
    uint16_t Size;
    uint32_t Creator;
    uint16_t Uses;
    char SrcFile[13];
    int32_t SrcLine;
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(VocRecord) == 45);
static_assert(sizeof(WordRecord) == 84);

constexpr uint32_t max_vocabularies = 50;
constexpr uint32_t max_word_records = 2000;
constexpr uint32_t voc_area_size = max_vocabularies * sizeof(VocRecord);    // 2250
constexpr uint32_t nia_area_size = max_word_records * sizeof(WordRecord);  // 168000
constexpr int32_t voc_end_mark = -1;
constexpr int32_t nia_end_mark = -3;

// Attribute bits.
namespace attr {
constexpr uint8_t system = 0x01;
constexpr uint8_t immediate = 0x02;
constexpr uint8_t macro = 0x04;
constexpr uint8_t run_time = 0x08;
constexpr uint8_t defining = 0x10;
constexpr uint8_t not_compilable = 0x20;
constexpr uint8_t smudge = 0x40;
constexpr uint8_t colon = 0x80;
}  // namespace attr

// The attribute classes of the built-in words.
namespace word_class {
constexpr uint8_t ordinary = 0x81;
constexpr uint8_t dual_mode = 0x83;
constexpr uint8_t defining_word = 0x93;
constexpr uint8_t run_time_routine = 0xA9;
constexpr uint8_t interactive = 0xA1;
constexpr uint8_t variable = 0x01;
constexpr uint8_t dual_constant = 0x03;
}  // namespace word_class

// The records in the running system: NiaArea and VocArea hold them.
inline WordRecord* word_record(uint32_t offset) {
    return reinterpret_cast<WordRecord*>(uintptr_t(sys.NiaArea + offset));
}
inline VocRecord* voc_record(uint32_t offset) {
    return reinterpret_cast<VocRecord*>(uintptr_t(sys.VocArea + offset));
}

}  // namespace kalvo
