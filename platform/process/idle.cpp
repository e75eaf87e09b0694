#include "platform/process/idle.h"

#include <time.h>

namespace kalvo::platform {

void cpu_idle() {
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

}  // namespace kalvo::platform
