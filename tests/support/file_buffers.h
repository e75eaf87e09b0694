// The low buffers that the file primitives move names and data through, for
// tests that read files without booting the system: a booted system takes
// them from low memory at start-up.
#pragma once
#include <cstdint>

#include "files/file_primitives.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"

namespace kalvo::testing {

inline void provide_file_buffers() {
    alignas(16) static uint8_t transfer[transfer_buffer_size];
    alignas(16) static uint8_t scratch[sizeof(StringHeader) + staged_name_max];
    sys.DosBuffer = uint32_t(uintptr_t(transfer));
    sys.ScratchString = uint32_t(uintptr_t(scratch));
}

}  // namespace kalvo::testing
