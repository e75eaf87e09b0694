// A saved application as save.exe writes it after the copy of the running
// executable (file offset S):
//
//   S          C bytes   the code from CodeBase + SystemCodeEnd to CodeHere
//   S + C      D bytes   the data records from DdirSystemUsed to DdirUsed
//   S + C + D            for each live record that is neither automatic nor
//                        dynamic: its offset in the directory (u32), then its
//                        Size bytes of data
//   end - 4              the u32 -1
//
// The executable's configuration block (kernel/config_block.h) holds S, C,
// D, the entry word's offset and the saving session's block, drive and
// checksum.
#pragma once
#include <cstdint>

#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "data/data_dictionary.h"

namespace kalvo {

constexpr uint32_t image_end_mark = 0xFFFFFFFF;

// The records whose values are saved: live, neither automatic nor dynamic.
inline bool value_is_saved(uint32_t offset) {
    const auto& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + offset));
    return is_live_record(offset) && !(r.Flags & (data_flag::automatic | data_flag::dynamic));
}

// Hands the appended parts, in file order, to sink(data, size), which
// returns false to stop; false when it stopped.
template <typename Sink>
bool each_appended_part(Sink&& sink) {
    if (!sink(reinterpret_cast<const void*>(uintptr_t(sys.CodeBase + sys.SystemCodeEnd)),
              sys.CodeHere - sys.SystemCodeEnd))
        return false;
    if (!sink(reinterpret_cast<const void*>(uintptr_t(sys.DdirArea + sys.DdirSystemUsed)),
              sys.DdirUsed - sys.DdirSystemUsed))
        return false;
    for (uint32_t o = sys.DdirSystemUsed; o < sys.DdirUsed; o += sizeof(DataRecord)) {
        if (!value_is_saved(o)) continue;
        const auto& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + o));
        if (!sink(&o, 4) || !sink(reinterpret_cast<const void*>(uintptr_t(r.Addr)), r.Size)) return false;
    }
    const uint32_t end = image_end_mark;
    return sink(&end, 4);
}

}  // namespace kalvo
