#include "system/bye_words.h"

#include <cstdint>

#include "input/load_files.h"
#include "kernel/config_block.h"
#include "kernel/program_exit.h"
#include "kernel/system_vars.h"
#include "platform/bios/bios_data.h"
#include "platform/process/host_exit.h"
#include "platform/process/idle.h"

namespace kalvo {
namespace {

// The BIOS event-wait count at 0040:009C, counted down by the real-time
// clock in microseconds.
constexpr uint32_t event_wait_count = 0x49C;
constexpr int32_t bye_pause_us = 100000;

}  // namespace

void word_bye() {
    platform::linear_write(event_wait_count, uint32_t(bye_pause_us), 4);
    while (int32_t(platform::linear_read(event_wait_count, 4)) > 0) platform::cpu_idle();
    word_paren_bye();
}

void word_paren_bye() {
    if (turnkey_flag()) leave_program(normal_exit_status());
    // The end of the shutdown script (or of the first file that ends while
    // the flag is set) ends the program; an error on the way cancels it.
    sys.ShutdownFlag = 0xFF;
    load_file("\\KALVO\\SHUTDOWN.FTH");
}

}  // namespace kalvo
