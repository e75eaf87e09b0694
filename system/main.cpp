// The extender's entry: sets up the hosted PC (the standard descriptors, fixed
// memory, the program segment prefix, the drive, the display and the processor
// exceptions), then enters the system, which never returns.
#include "console/keyboard_driver.h"
#include "kernel/config_block.h"
#include "platform/bios/video_bios.h"
#include "platform/dos/dos_drive.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/exceptions.h"
#include "platform/process/memory_map.h"
#include "platform/process/memory_pools.h"
#include "platform/process/process.h"
#include "system/startup.h"
#include "turnkey/turnkey_loader.h"

int main(int argc, char** argv) {
    using namespace kalvo::platform;
    standard_descriptors_init();
    if (!map_fixed_memory()) return 2;
    process_init(argc, argv);
    pools_init(process_area_end);
    video_init();
    bool stream = console_start() == FrontEnd::stream;
    // An application's image is checked before any of its fields is used;
    // it uses the drive it was written to, unless KALVO_DRIVE names another.
    static kalvo::ConfigBlock block = kalvo::read_config_block();
    if (kalvo::turnkey_flag()) kalvo::check_application_image();
    block.saved.drive_root[kalvo::drive_root_max - 1] = 0;
    if (kalvo::turnkey_flag() && block.saved.drive_root[0]) drive_init_with_default(block.saved.drive_root);
    else drive_init(nullptr);
    exceptions_install();
    // In stream mode the end of standard input ends the program; what was
    // written so far must reach standard output first.
    kbd_set_before_end_hook(console_flush);
    // A break in piped input waits until the driver's FIFO is empty.
    kbd_set_program_keys_query(kalvo::key_available);
    kbd_host_start(stream);
    kalvo::system_entry();
}
