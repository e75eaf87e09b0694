// The turnkey loader. Every field of the image is checked before it is
// used, and the checksum over everything read is compared before the entry
// word runs, so that a damaged image is refused rather than run.
#include "turnkey/turnkey_loader.h"

#include "kernel/bios_output.h"
#include "kernel/config_block.h"
#include "kernel/data_records.h"
#include "kernel/program_exit.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "platform/process/host_exit.h"
#include "platform/process/memory_pools.h"
#include "platform/process/own_executable.h"
#include "turnkey/application_image.h"
#include "turnkey/image_checksum.h"

namespace kalvo {
namespace {

[[noreturn]] void refuse(const char* message) {
    platform::own_executable_close();
    bios_print(message);
    leave_program(1);
}

[[noreturn]] void refuse_damaged() { refuse("\r\nThe application in this executable is damaged or truncated.\r\n"); }
[[noreturn]] void refuse_unreadable() { refuse("\r\nThe application in this executable cannot be read.\r\n"); }

// Sequential reads from S on, each one checked against the file's end and
// added to the checksum.
struct ImageReader {
    uint32_t at;
    uint32_t end;
    uint32_t checksum;

    void read(uint32_t address, uint32_t count) {
        if (count > end - at) refuse_damaged();
        void* to = reinterpret_cast<void*>(uintptr_t(address));
        if (!platform::own_executable_read(at, to, count))
            refuse_unreadable();
        checksum = checksum_update(checksum, to, count);
        at += count;
    }
    uint32_t read_u32() {
        uint32_t v;
        read(uint32_t(uintptr_t(&v)), 4);
        return v;
    }
};

DataRecord& record_at(uint32_t offset) { return *reinterpret_cast<DataRecord*>(uintptr_t(sys.DdirArea + offset)); }

uint32_t free_between_code_and_data() { return sys.AreaTop - sys.DataUsed - (sys.CodeBase + sys.CodeHere); }

// The code lands where it was compiled, after the system's own.
// CodeHere moves past it, so that it counts as the compiled code it is: no
// data block is given its room, and faults and the call trace in it are
// those of generated code.
void load_code(ImageReader& in, const ConfigBlock& b) {
    if (b.code_size > free_between_code_and_data()) refuse_damaged();
    in.read(sys.CodeBase + sys.CodeHere, b.code_size);
    sys.CodeHere += b.code_size;
    if (b.entry_offset >= sys.CodeHere) refuse_damaged();
}

// The records after the system's. A live one gets its block, top down in
// directory order; a record that went to the free list before the save gets
// no block and goes back onto the list.
void load_records(ImageReader& in, const ConfigBlock& b) {
    constexpr uint32_t record_size = sizeof(DataRecord);
    if (b.ddir_size % record_size != 0 || b.ddir_size > ddir_area_size - sys.DdirUsed) refuse_damaged();
    uint32_t first = sys.DdirUsed;
    in.read(sys.DdirArea + first, b.ddir_size);
    uint32_t last_free = uint32_t(-1);
    for (uint32_t o = first; o < first + b.ddir_size; o += record_size) {
        DataRecord& r = record_at(o);
        constexpr uint8_t known = data_flag::automatic | data_flag::dynamic | data_flag::reclaimed;
        if (r.Flags & ~known) refuse_damaged();  // dust left no block marked
        if (r.Flags & data_flag::reclaimed) {
            r.NxtFreed = -1;
            if (last_free == uint32_t(-1)) sys.DdirFreeList = o;
            else record_at(last_free).NxtFreed = int32_t(o);
            last_free = o;
        } else {
            if (r.NxtFreed != -1 || r.Size > free_between_code_and_data()) refuse_damaged();
            sys.DataUsed += r.Size;
            r.Addr = sys.AreaTop - sys.DataUsed;
            if (r.Size == 0) ++sys.DataEmptyBlocks;
        }
        sys.DdirUsed += record_size;
    }
    sys.DataLow = sys.AreaTop - sys.DataUsed;
    sys.DataHigh = sys.AreaTop;
}

// The values: each names a loaded record that carries one.
void load_values(ImageReader& in, uint32_t first_record) {
    for (;;) {
        uint32_t offset = in.read_u32();
        if (offset == image_end_mark) return;
        if (offset < first_record || !value_is_saved(offset)) refuse_damaged();
        const DataRecord& r = record_at(offset);
        in.read(r.Addr, r.Size);
    }
}

// The block as the checksum covers it: its own checksum field 0.
uint32_t block_checksum(const ConfigBlock& b) {
    ConfigBlock unsummed = b;
    unsummed.saved.checksum = 0;
    return checksum_update(checksum_start, &unsummed, sizeof unsummed);
}

// Opens the running executable: its size, which the image must fit.
uint32_t open_image(const ConfigBlock& b) {
    uint32_t file_size = 0;
    if (!platform::own_executable_open(file_size)) refuse_unreadable();
    if (b.image_size > file_size) refuse_damaged();
    return file_size;
}

}  // namespace

void check_application_image() {
    ConfigBlock b = read_config_block();
    uint32_t file_size = open_image(b);
    // In pieces of a buffer in the program's data: nothing is allocated yet.
    static uint8_t piece[4096];
    uint32_t checksum = block_checksum(b);
    for (uint32_t at = b.image_size; at < file_size;) {
        uint32_t n = file_size - at < sizeof piece ? file_size - at : uint32_t(sizeof piece);
        if (!platform::own_executable_read(at, piece, n)) refuse_unreadable();
        checksum = checksum_update(checksum, piece, n);
        at += n;
    }
    platform::own_executable_close();
    if (checksum != b.saved.checksum) refuse_damaged();
}

uint32_t allocate_application_block(uint32_t minimum, uint32_t& size) {
    ConfigBlock b = read_config_block();
    const SavedSession& saved = b.saved;
    size = saved.area_size;
    // The same executable compiles the same system code, and its start-up
    // takes less memory than the saving session's did: the block is found
    // at or above the pool's next free address.
    uint32_t base = 0;
    if (saved.system_code_end == system_image_size() && size >= minimum)
        base = platform::pool_allocate_at(platform::Pool::high, saved.code_base, size);
    if (!base) refuse_damaged();
    return base;
}

void run_turnkey_application() {
    ConfigBlock b = read_config_block();
    uint32_t file_size = open_image(b);
    ImageReader in{b.image_size, file_size, block_checksum(b)};
    uint32_t first_record = sys.DdirUsed;
    load_code(in, b);
    load_records(in, b);
    load_values(in, first_record);
    if (in.at != file_size || in.checksum != b.saved.checksum) refuse_damaged();
    platform::own_executable_close();
    platform::errors_decide_status(true);  // 1 after an error, whatever the front end
    sys.ApplicationRanFlag = 0xFF;
    run_forth(sys.CodeBase + b.entry_offset);
}

}  // namespace kalvo
