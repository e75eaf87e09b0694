// The int 21h dispatcher: DOS's register conventions over the DOS functions.
#include <cstdint>

#include "platform/dos/dos_files.h"

namespace kalvo::platform {
namespace {

// Low memory is mapped at its real addresses, so a segment:offset is a pointer.
template <typename T>
T* at(uint16_t segment, uint16_t offset) {
    return reinterpret_cast<T*>(uintptr_t(linear(segment, offset)));
}

// AX takes only the low 16 bits of value, enough for a handle, an error code or a count that came
// from CX. A seek position is wider, so its case adds DX itself.
void finish(RegImage& r, DosResult result) {
    r.set_carry(result.carry);
    r.set_ax(uint16_t(result.value));
}

}  // namespace

void dos_int21(RegImage& r) {
    // Formed before the switch for every function, but used only by those that take a name at
    // DS:DX.
    const char* name = at<const char>(r.ds, r.dx());
    switch (r.ah()) {
    case 0x3C: finish(r, dos_create(name, r.cx())); return;
    case 0x3D: finish(r, dos_open(name, r.al())); return;
    case 0x3E: finish(r, dos_close(r.bx())); return;
    case 0x3F: finish(r, dos_read(r.bx(), at<char>(r.ds, r.dx()), r.cx())); return;
    case 0x40: finish(r, dos_write(r.bx(), at<const char>(r.ds, r.dx()), r.cx())); return;
    case 0x41: finish(r, dos_delete(name)); return;
    case 0x42: {
        // CX is the upper half and the result is signed: CX = FFFFh with DX = FFF0h seeks by -16.
        int32_t offset = int32_t((uint32_t(r.cx()) << 16) | r.dx());
        DosResult result = dos_seek(r.bx(), offset, r.al());
        finish(r, result);
        // Position 00012345h comes back as DX = 1, AX = 2345h. On failure DX keeps what the
        // program passed.
        if (!result.carry) r.set_dx(uint16_t(result.value >> 16));
        return;
    }
    case 0x43:
        if (r.al() != 0) break;  // setting attributes is not a service of this system
        {
            DosResult result = dos_get_attributes(name);
            finish(r, result);
            // On success the attributes are in CX as well as in AX; on failure CX is unchanged.
            if (!result.carry) r.set_cx(uint16_t(result.value));
        }
        return;
    case 0x56: finish(r, dos_rename(name, at<const char>(r.es, uint16_t(r.edi)))); return;
    case 0x6C:
        if (r.al() != 0) break;
        {
            uint16_t taken = 0;
            DosResult result = dos_extended_open(at<const char>(r.ds, uint16_t(r.esi)), r.bx(), r.cx(), r.dx(), &taken);
            finish(r, result);
            if (!result.carry) r.set_cx(taken);
        }
        return;
    case 0x2A: {
        DosDate date = dos_get_date();
        // The results fill several registers, so finish, which would overwrite all of AX, is not
        // used and carry is cleared directly.
        r.set_cx(date.year);
        r.set_dh(date.month);
        r.set_dl(date.day);
        r.set_al(date.weekday);
        r.set_carry(false);
        return;
    }
    case 0x2C: {
        DosTime time = dos_get_time();
        r.set_ch(time.hours);
        r.set_cl(time.minutes);
        r.set_dh(time.seconds);
        r.set_dl(time.hundredths);
        r.set_carry(false);
        return;
    }
    default: break;
    }
    // Reached by unknown functions and by 43h and 6Ch with a nonzero AL.
    finish(r, DosResult{true, dos_invalid_function});
}

}  // namespace kalvo::platform
