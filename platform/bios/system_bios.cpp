#include "platform/bios/system_bios.h"

#include <cerrno>
#include <ctime>

#include "platform/bios/event_wait.h"

namespace kalvo::platform {
namespace {

constexpr uint8_t fn_event_wait = 0x83, fn_wait = 0x86;
constexpr uint8_t event_wait_arm = 0x00, event_wait_cancel_al = 0x01;
constexpr uint8_t not_supported = 0x86;  // AH on return, with carry

void fail(RegImage& r, uint8_t status) {
    r.set_ah(status);
    r.set_carry(true);
}

uint32_t cx_dx(const RegImage& r) { return uint32_t(r.cx()) << 16 | r.dx(); }

void event_wait(RegImage& r) {
    if (r.al() == event_wait_arm) {
        uint32_t flag = uint32_t(r.es) << 16 | r.bx();
        // A wait already armed: the BIOS refuses the second one.
        r.set_carry(!event_wait_start(cx_dx(r), flag));
    } else if (r.al() == event_wait_cancel_al) {
        event_wait_cancel();
        r.set_carry(false);
    } else {
        fail(r, not_supported);
    }
}

// AH=86h: the caller is held for CX:DX microseconds (a signal does not cut
// the wait short). A PC BIOS refuses it while an event wait is armed, as
// both share the clock's interrupt; here the clock is the host's, so the
// wait always runs (the system keeps its event wait armed for good).
void wait(RegImage& r) {
    uint32_t us = cx_dx(r);
    timespec left{time_t(us / 1000000u), long(us % 1000000u) * 1000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    r.set_carry(false);
}

}  // namespace

void bios_int15(RegImage& r) {
    event_wait_check();
    switch (r.ah()) {
    case fn_event_wait: event_wait(r); break;
    case fn_wait: wait(r); break;
    default: fail(r, not_supported); break;
    }
}

}  // namespace kalvo::platform
