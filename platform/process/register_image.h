// The register image of a real-mode interrupt call: what the system hands to a
// DOS or BIOS service and gets back from it. Services here are direct C++
// implementations; the image keeps the calling convention the rest of the
// system is written against (AH = function, buffers as segment:offset in low
// memory, carry = failure).
#pragma once
#include <cstdint>

namespace kalvo::platform {

struct RegImage {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
    uint32_t flags = 0;
    uint16_t es = 0, ds = 0;

    uint8_t ah() const { return uint8_t(eax >> 8); }
    uint8_t al() const { return uint8_t(eax); }
    uint8_t bh() const { return uint8_t(ebx >> 8); }
    uint8_t bl() const { return uint8_t(ebx); }
    uint8_t ch() const { return uint8_t(ecx >> 8); }
    uint8_t cl() const { return uint8_t(ecx); }
    uint8_t dh() const { return uint8_t(edx >> 8); }
    uint8_t dl() const { return uint8_t(edx); }
    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void set_al(uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
    void set_ah(uint8_t v) { eax = (eax & 0xFFFF00FFu) | (uint32_t(v) << 8); }
    void set_bl(uint8_t v) { ebx = (ebx & 0xFFFFFF00u) | v; }
    void set_bh(uint8_t v) { ebx = (ebx & 0xFFFF00FFu) | (uint32_t(v) << 8); }
    void set_cl(uint8_t v) { ecx = (ecx & 0xFFFFFF00u) | v; }
    void set_ch(uint8_t v) { ecx = (ecx & 0xFFFF00FFu) | (uint32_t(v) << 8); }
    void set_dl(uint8_t v) { edx = (edx & 0xFFFFFF00u) | v; }
    void set_dh(uint8_t v) { edx = (edx & 0xFFFF00FFu) | (uint32_t(v) << 8); }

    static constexpr uint32_t carry_flag = 0x0001;
    bool carry() const { return flags & carry_flag; }
    void set_carry(bool on) { flags = on ? (flags | carry_flag) : (flags & ~carry_flag); }
};

// Linear address of a real-mode segment:offset pair. Memory below 1 MB is
// mapped at its real addresses, so the result is also a usable pointer.
inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return uint32_t(segment) * 16u + offset;
}

}  // namespace kalvo::platform
