#include "kernel/quit.h"

#include "kernel/allocation.h"
#include "kernel/bios_output.h"
#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/shutdown.h"
#include "kernel/system_vars.h"

namespace kalvo {

void reset_stacks() {
    sys.NbThreadsRunning = 1;
    sys.ActiveThreadNo = 0;
    for (int t = 0; t < max_threads; ++t) sys.ThreadLive[t] = 0;
    sys.ThreadLive[0] = 0xFF;
    for (int t = 0; t < max_threads; ++t) sys.SecondStackPtr[t] = sys.SecondStackTop[t];
    sys.ForthParamSp = sys.ParamStackTop[0];
    sys.ForthReturnSp = sys.ReturnStackTop[0];
}

void print_banner() {
    // The month comes from $month's table (index 3 gives "Apr").
    bios_print("\r\nKALVO v0.49.a Apr-18-1996\r\n");
#if KALVO_RUNTIME_EDITION
    bios_print("   Turnkey edition (no editor, no on-line help, ...)\r\n");
#endif
    bios_print("Memory free: ");
    bios_print_decimal(int32_t(sys.AreaTop - sys.DataUsed - (sys.CodeBase + sys.CodeHere)));
    bios_print(" bytes\r\n(Lomem free: ");
    bios_print_decimal(int32_t(free_low_memory()));
    bios_print(")\r\n");
}

void quit() {
    reset_stacks();
    sys.State = 0;
    sys.BreakCounter = 0;
    sys.BreakPending = 0;
    if (turnkey_flag()) {
        // The turnkey loader takes over here once applications can be saved;
        // an executable cannot carry one yet, so it simply ends.
        leave_program(normal_exit_status());
    }
    if (!sys.BannerFlag && sys.LoadDepth == 0) {
        print_banner();
        sys.BannerFlag = 0xFF;
    }
    // The interpreter's main loop follows here; until it exists the program
    // ends after the banner.
    leave_program(normal_exit_status());
}

}  // namespace kalvo
