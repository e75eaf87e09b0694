// Boots the system inside the test process (start-up up to quit) and runs
// built-in words through their machine code.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/bios/video_bios.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/dos_files.h"
#include "platform/process/exceptions.h"
#include "platform/process/memory_pools.h"
#include "platform/process/process.h"
#include "system/startup.h"
#include "tests/support/optimised_suite.h"

namespace kalvo::testing {

inline void boot(std::vector<std::string> args = {}) {
    // Each boot opens the help file again; the last one's handle goes back.
    if (sys.HelpHandle) platform::dos_close(sys.HelpHandle);
    args.insert(args.begin(), "kalvo");
    if (optimised_suite()) args.push_back("-O");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    platform::process_init(int(argv.size()), argv.data());
    platform::pools_init(platform::process_area_end);
    platform::drive_init(KALVO_BUILD_DRIVE);
    platform::video_init();
    platform::exceptions_install();
    start_system();
}

// The word record of a built-in word, searched by name in the running area.
inline const WordRecord* find_word(const char* name) {
    for (uint32_t off = 0; off < sys.NiaUsed; off += sizeof(WordRecord)) {
        const WordRecord* r = word_record(off);
        if (std::strcmp(r->Name, name) == 0) return r;
    }
    return nullptr;
}

// Runs a word on an empty parameter stack and returns the stack, deepest
// first.
inline std::vector<int32_t> run_word(const char* name, std::vector<int32_t> input = {}) {
    const WordRecord* r = find_word(name);
    if (!r) return {int32_t(0xDEADBEEF)};
    sys.ForthParamSp = sys.ParamStackTop[0];
    sys.ForthReturnSp = sys.ReturnStackTop[0];
    for (int32_t v : input) {
        sys.ForthParamSp -= 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
    }
    run_forth(r->Code);
    std::vector<int32_t> out;
    for (uint32_t p = sys.ParamStackTop[0] - 4; p >= sys.ForthParamSp; p -= 4)
        out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
    return out;
}

}  // namespace kalvo::testing
