#include "platform/process/mmio_window.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/process/memory_map.h"

namespace kalvo::platform {
namespace {

uint32_t window_base = 0, window_size = 0;
MmioDevice window_device{};
volatile uint32_t emulated_count = 0;

// Register numbers of the instruction encoding, as slots of the context.
constexpr int gregs_of[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX,
                             REG_ESP, REG_EBP, REG_ESI, REG_EDI};
// The arithmetic flags that the ALU forms set: CF PF AF ZF SF OF.
constexpr uint32_t arith_flags = 0x08D5;

bool in_window(uint32_t a) { return a - window_base < window_size; }

struct Context {
    greg_t* regs;
    uint32_t reg(int n) const { return uint32_t(regs[gregs_of[n & 7]]); }
    void set_reg(int n, uint32_t v) { regs[gregs_of[n & 7]] = greg_t(v); }

    // A register operand of width 1, 2 or 4 (AH..BH for 4..7 in bytes).
    uint32_t get(int n, int width) const {
        if (width == 1) return n < 4 ? reg(n) & 0xFF : (reg(n - 4) >> 8) & 0xFF;
        return width == 2 ? reg(n) & 0xFFFF : reg(n);
    }
    void put(int n, int width, uint32_t v) {
        if (width == 1) {
            if (n < 4) set_reg(n, (reg(n) & ~0xFFu) | (v & 0xFF));
            else set_reg(n - 4, (reg(n - 4) & ~0xFF00u) | (v & 0xFF) << 8);
        } else if (width == 2) {
            set_reg(n, (reg(n) & ~0xFFFFu) | (v & 0xFFFF));
        } else {
            set_reg(n, v);
        }
    }
};

// One byte of an access: the device's inside the window, plain memory
// outside it (the run below 1 MB is mapped on both sides of the window).
uint8_t read_byte(uint32_t a) {
    if (in_window(a)) return window_device.read(a - window_base);
    return *reinterpret_cast<const volatile uint8_t*>(uintptr_t(a));
}
void write_byte(uint32_t a, uint8_t v) {
    if (in_window(a)) window_device.write(a - window_base, v);
    else *reinterpret_cast<volatile uint8_t*>(uintptr_t(a)) = v;
}
uint32_t read_mem(uint32_t a, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(read_byte(a + i)) << (8 * i);
    return v;
}
void write_mem(uint32_t a, int width, uint32_t v) {
    for (int i = 0; i < width; ++i) write_byte(a + i, uint8_t(v >> (8 * i)));
}

// The instruction stream at EIP.
struct Stream {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint32_t u16() { uint32_t v = p[0] | p[1] << 8; p += 2; return v; }
    uint32_t u32() { uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; p += 4; return v; }
    uint32_t imm(int width) { return width == 1 ? u8() : width == 2 ? u16() : u32(); }
    int32_t s8() { return int8_t(u8()); }
};

struct ModRm {
    int reg;
    bool memory;
    int rm;         // the register when !memory
    uint32_t address;
};

// 32-bit addressing: mod, reg, rm, an optional SIB and displacement.
ModRm decode_modrm(Stream& s, const Context& c) {
    uint8_t m = s.u8();
    int mod = m >> 6, reg = (m >> 3) & 7, rm = m & 7;
    ModRm out{reg, mod != 3, rm, 0};
    if (mod == 3) return out;
    uint32_t a = 0;
    if (rm == 4) {
        uint8_t sib = s.u8();
        int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
        if (index != 4) a += c.reg(index) << scale;
        if (base == 5 && mod == 0) a += s.u32();
        else a += c.reg(base);
    } else if (rm == 5 && mod == 0) {
        a = s.u32();
    } else {
        a = c.reg(rm);
    }
    if (mod == 1) a += uint32_t(s.s8());
    else if (mod == 2) a += s.u32();
    out.address = a;
    return out;
}

uint32_t mask_of(int width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

// The ALU forms, run on the host processor for their flags. op: the
// instruction's /digit (0 add, 1 or, 4 and, 5 sub, 6 xor, 7 cmp), 8 test.
template <class T>
T alu_width(int op, T a, T b, uint32_t& flags) {
    uint32_t f = 0;
    switch (op) {
    case 0: asm("add %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    case 1: asm("or %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    case 4: asm("and %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    case 5:
    case 7: asm("sub %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    case 6: asm("xor %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    default: asm("and %2, %0\n\tpushfl\n\tpopl %1" : "+q"(a), "=r"(f) : "q"(b) : "cc"); break;
    }
    flags = (flags & ~arith_flags) | (f & arith_flags);
    return a;
}

uint32_t alu(int op, int width, uint32_t a, uint32_t b, uint32_t& flags) {
    if (width == 1) return alu_width<uint8_t>(op, uint8_t(a), uint8_t(b), flags);
    if (width == 2) return alu_width<uint16_t>(op, uint16_t(a), uint16_t(b), flags);
    return alu_width<uint32_t>(op, a, b, flags);
}

bool alu_op_supported(int op) { return op == 0 || op == 1 || op == 4 || op == 5 || op == 6 || op == 7; }
bool alu_writes(int op) { return op != 7 && op != 8; }

bool touches_window(uint32_t a, int width) {
    for (int i = 0; i < width; ++i)
        if (in_window(a + uint32_t(i))) return true;
    return false;
}

// ---- The string forms: movs, stos, lods ---------------------------------------
// Their other operand may lie anywhere, so a byte outside the window is
// reached only where it cannot fault inside the handler: the fixed memory,
// or a page that the kernel reads (and, for a store, writes) for us.
constexpr uint32_t page_mask = ~0xFFFu;

struct PageProbe {
    uint32_t readable = 1, writable = 1;  // the last page found so; 1: none

    bool fixed(uint32_t a) const {
        return (a >= low_pool_base && a < text_screen_base + text_screen_size) ||
               a - high_pool_base < high_pool_size;
    }
    bool accessible(uint32_t a, bool store) {
        if (in_window(a) || fixed(a)) return true;
        uint32_t page = a & page_mask;
        uint32_t& known = store ? writable : readable;
        if (known == page) return true;
        uint8_t b;
        iovec here{&b, 1}, there{reinterpret_cast<void*>(uintptr_t(a)), 1};
        if (process_vm_readv(getpid(), &here, 1, &there, 1, 0) != 1) return false;
        // The byte goes back unchanged: only the page's protection is asked.
        if (store && process_vm_writev(getpid(), &here, 1, &there, 1, 0) != 1) return false;
        known = page;
        return true;
    }
    bool element(uint32_t a, int width, bool store) {
        for (int i = 0; i < width; ++i)
            if (!accessible(a + uint32_t(i), store)) return false;
        return true;
    }
};

bool is_string_op(uint8_t op) { return (op >= 0xA4 && op <= 0xA5) || (op >= 0xAA && op <= 0xAD); }

// Runs the elements of a string instruction (rep: while ECX is not 0) as
// long as each touches the window; the processor does the others, taking
// up the instruction again where ECX, ESI and EDI left it (F2h acts as rep
// for these forms, as on the processor). False when the first element is
// not ours or cannot be done (context untouched).
bool run_string(Context& c, uint8_t op, int width, bool rep, uint32_t start, uint32_t next, uint32_t& eip) {
    constexpr uint32_t direction_flag = 0x400;
    bool reads = op != 0xAA && op != 0xAB;  // movs, lods: [ESI]
    bool stores = op < 0xAC;                // movs, stos: [EDI]
    uint32_t step = (uint32_t(c.regs[REG_EFL]) & direction_flag) ? uint32_t(-width) : uint32_t(width);
    PageProbe probe;
    uint32_t elements = 0;
    while (!rep || c.reg(1) != 0) {
        uint32_t from = c.reg(6), to = c.reg(7);
        if (!((reads && touches_window(from, width)) || (stores && touches_window(to, width)))) break;
        if ((reads && !probe.element(from, width, false)) || (stores && !probe.element(to, width, true))) break;
        uint32_t v = reads ? read_mem(from, width) : c.get(0, width);
        if (stores) write_mem(to, width, v);
        else c.put(0, width, v);
        if (reads) c.set_reg(6, from + step);
        if (stores) c.set_reg(7, to + step);
        ++elements;
        if (!rep) break;
        c.set_reg(1, c.reg(1) - 1);
    }
    if (elements == 0) return false;
    eip = rep && c.reg(1) != 0 ? start : next;
    return true;
}

// Decodes and runs one instruction; false when it is not one of ours or its
// memory operand misses the window.
bool run(Context& c, uint32_t& eip) {
    Stream s{reinterpret_cast<const uint8_t*>(uintptr_t(eip))};
    bool opsize = false, rep = false;
    for (;;) {
        uint8_t b = *s.p;
        if (b == 0x66) opsize = true;
        else if (b == 0xF2 || b == 0xF3) rep = true;
        else if (b != 0x26 && b != 0x2E && b != 0x36 && b != 0x3E) break;
        ++s.p;
    }
    int wide = opsize ? 2 : 4;
    uint8_t op = s.u8();
    if (is_string_op(op))
        return run_string(c, op, (op & 1) ? wide : 1, rep, eip, uint32_t(uintptr_t(s.p)), eip);
    if (rep) return false;
    uint32_t flags = uint32_t(c.regs[REG_EFL]);

    auto finish = [&](uint32_t address, int width) {
        if (!touches_window(address, width)) return false;
        eip = uint32_t(uintptr_t(s.p));
        c.regs[REG_EFL] = greg_t(flags);
        return true;
    };

    // moffs forms: mov al/eax, [imm32] and back.
    if (op >= 0xA0 && op <= 0xA3) {
        int width = (op & 1) ? wide : 1;
        uint32_t a = s.u32();
        if (!touches_window(a, width)) return false;
        if (op & 2) write_mem(a, width, c.get(0, width));
        else c.put(0, width, read_mem(a, width));
        return finish(a, width);
    }
    if (op == 0x0F) {
        uint8_t op2 = s.u8();
        if (op2 != 0xB6 && op2 != 0xB7 && op2 != 0xBE && op2 != 0xBF) return false;
        ModRm m = decode_modrm(s, c);
        int width = (op2 & 1) ? 2 : 1;
        if (!m.memory || !touches_window(m.address, width)) return false;
        uint32_t v = read_mem(m.address, width);
        if (op2 >= 0xBE) v = width == 1 ? uint32_t(int32_t(int8_t(v))) : uint32_t(int32_t(int16_t(v)));
        c.put(m.reg, wide, v & mask_of(wide));
        return finish(m.address, width);
    }
    // mov r/m, r and mov r, r/m; the ALU forms with a register.
    if ((op & 0xC4) == 0x00 || (op >= 0x88 && op <= 0x8B) || op == 0x84 || op == 0x85) {
        int width = (op & 1) ? wide : 1;
        bool to_reg = (op & 2) && op != 0x84 && op != 0x85;
        int alu_kind = (op >= 0x88) ? -1 : (op == 0x84 || op == 0x85) ? 8 : (op >> 3);
        if (alu_kind >= 0 && alu_kind != 8 && !alu_op_supported(alu_kind)) return false;
        ModRm m = decode_modrm(s, c);
        if (!m.memory || !touches_window(m.address, width)) return false;
        if (alu_kind < 0) {
            if (to_reg) c.put(m.reg, width, read_mem(m.address, width));
            else write_mem(m.address, width, c.get(m.reg, width));
        } else {
            uint32_t mem = read_mem(m.address, width), r = c.get(m.reg, width);
            uint32_t result = to_reg ? alu(alu_kind, width, r, mem, flags)
                                     : alu(alu_kind, width, mem, r, flags);
            if (alu_writes(alu_kind)) {
                if (to_reg) c.put(m.reg, width, result);
                else write_mem(m.address, width, result);
            }
        }
        return finish(m.address, width);
    }
    // mov r/m, imm; the ALU forms with an immediate; test r/m, imm.
    if (op == 0xC6 || op == 0xC7 || op == 0x80 || op == 0x81 || op == 0x83 || op == 0xF6 || op == 0xF7) {
        int width = (op == 0xC6 || op == 0x80 || op == 0xF6) ? 1 : wide;
        ModRm m = decode_modrm(s, c);
        if (!m.memory) return false;
        uint32_t imm = op == 0x83 ? uint32_t(s.s8()) & mask_of(width) : s.imm(width);
        if (!touches_window(m.address, width)) return false;
        if (op == 0xC6 || op == 0xC7) {
            if (m.reg != 0) return false;
            write_mem(m.address, width, imm);
        } else {
            int kind = (op == 0xF6 || op == 0xF7) ? (m.reg == 0 ? 8 : -1) : m.reg;
            if (kind < 0 || (kind != 8 && !alu_op_supported(kind))) return false;
            uint32_t result = alu(kind, width, read_mem(m.address, width), imm, flags);
            if (alu_writes(kind)) write_mem(m.address, width, result);
        }
        return finish(m.address, width);
    }
    return false;
}

}  // namespace

bool mmio_window_install(uint32_t base, uint32_t size, MmioDevice device) {
    window_device = device;
    window_base = base;
    window_size = size;
    return mprotect(reinterpret_cast<void*>(uintptr_t(base)), size, PROT_NONE) == 0;
}

bool mmio_window_emulate(void* ucontext, uint32_t fault_address) {
    if (window_size == 0 || !in_window(fault_address)) return false;
    Context c{static_cast<ucontext_t*>(ucontext)->uc_mcontext.gregs};
    uint32_t eip = uint32_t(c.regs[REG_EIP]);
    if (in_window(eip) || in_window(eip + 15)) return false;  // executing the window
    if (!run(c, eip)) return false;
    c.regs[REG_EIP] = greg_t(eip);
    emulated_count = emulated_count + 1;
    return true;
}

uint32_t mmio_window_emulated() { return emulated_count; }

}  // namespace kalvo::platform
