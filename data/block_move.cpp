// The string instructions need ESI and EDI, the parameter-stack and
// data-directory registers: ESI is saved on the return stack for the copy,
// EDI reloaded from DdirArea afterwards. A count of 0 or less moves nothing.
//
// Every copy runs upward (rep movsb with the direction flag clear), the
// direction in which the processor moves whole lines at a time; copying
// downward it moves a byte or a cell at a time. An overlapping move to a
// higher address, which must not overwrite bytes before it has read them,
// is done in pieces from the top down instead: each piece is read whole
// before it is written (through a bounce buffer when the distance is
// short), and it is written only over bytes already copied or over its own.
#include "data/block_move.h"

#include "compiler/primitive_memory.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// bound ebx, [DataLow]: DataLow and DataHigh form the bounds operand.
void emit_data_bound_ebx(SystemAsm& a) {
    a.db(0x62);
    a.db(0x1D);
    a.dd(KALVO_SYSVAR_ADDR(DataLow));
}

// The ends of the destination are tested with compares, signed as the bound
// instruction compares; the bound instruction itself is microcoded and costs
// as much as a short copy. An end outside DataLow..DataHigh goes to the
// bound instruction after all, placed after the routine's return, which
// raises the range exception (error 7) with the registers as they are at
// the test, so the report is the one the bound check gives.
struct RangeChecks {
    Xbyak::Label first_outside, first_inside, last_outside, last_inside;
};

void emit_in_data_area(SystemAsm& a, const Xbyak::Reg32& r, Xbyak::Label& outside, Xbyak::Label& inside) {
    a.cmp(r, a.var(KALVO_SYSVAR_ADDR(DataLow)));
    a.jl(outside, Xbyak::CodeGenerator::T_NEAR);
    a.cmp(r, a.var(KALVO_SYSVAR_ADDR(DataHigh)));
    a.jg(outside, Xbyak::CodeGenerator::T_NEAR);
    a.L(inside);
}

// EAX = the first byte.
void emit_first_byte_check(SystemAsm& a, RangeChecks& checks) {
    emit_in_data_area(a, eax, checks.first_outside, checks.first_inside);
}

// EAX = the first byte, ECX = the count (> 0): the last byte is tested too.
void emit_last_byte_check(SystemAsm& a, RangeChecks& checks) {
    a.lea(ebx, ptr[eax + ecx - 1]);
    emit_in_data_area(a, ebx, checks.last_outside, checks.last_inside);
}

// After the routine's return: the bound instructions that raise the error.
void emit_range_faults(SystemAsm& a, RangeChecks& checks) {
    a.L(checks.first_outside);
    emit_data_bound(a);
    a.jmp(checks.first_inside, Xbyak::CodeGenerator::T_NEAR);
    a.L(checks.last_outside);
    emit_data_bound_ebx(a);
    a.jmp(checks.last_inside, Xbyak::CodeGenerator::T_NEAR);
}

// The pieces of an overlapping move to a higher address, and the buffer
// that a piece goes through when the distance is shorter than
// direct_distance. Taken with the program's data at start-up. Two passes of
// rep movsb through a buffer that stays in the first-level cache with its
// piece cost less than a copy downward a cell at a time; 16 KB pieces keep
// the piece, its buffer and its destination in that cache. A piece of a page
// or more goes to the place in the buffer that has its destination's offset
// in a 4 KB page: rep movsb copies it faster between equal page offsets
// (measured: a tenth to a sixth less time). A shorter piece goes to the
// buffer's start: at equal offsets it copies slower (by a sixth at 200 bytes).
constexpr uint32_t piece_size = 16384;
constexpr uint32_t page_size = 4096;
constexpr uint32_t same_offset_piece = page_size;
alignas(page_size) uint8_t bounce[piece_size + page_size];

// From this distance up the pieces are the distance itself and go straight
// to their destination: each is read before the one above it is written,
// and a rep movsb's start-up (about as long as copying a thousand bytes)
// then costs less than the second pass of a bounced piece.
constexpr uint32_t direct_distance = 2048;
static_assert(direct_distance <= piece_size, "a bounced piece must be at least as long as the distance");

// ECX bytes from ESI to EDI, upward.
void emit_move_up(SystemAsm& a) {
    a.rep();
    a.movsb();
}

// ECX bytes from EAX's low byte into EDI, upward.
void emit_fill_up(SystemAsm& a) {
    a.rep();
    a.stosb();
}

// A string instruction over fewer than 128 bytes takes the processor's fast
// short path; over 128 or more it first pays a start-up as long as about
// three short ones. Counts up to short_runs_limit therefore go in runs of
// short_run bytes.
constexpr uint32_t short_run = 127;
constexpr uint32_t short_runs_limit = 3 * short_run;

// `op` (emit_move_up or emit_fill_up) over ECX > 0 bytes, with `left`
// (a scratch register) holding the bytes after the current run.
void emit_in_runs(SystemAsm& a, void (*op)(SystemAsm&), const Xbyak::Reg32& left) {
    Xbyak::Label run, last;
    a.cmp(ecx, short_runs_limit);
    a.ja(last);
    a.L(run);
    a.cmp(ecx, short_run);
    a.jbe(last);
    a.lea(left, ptr[ecx - short_run]);
    a.mov(ecx, short_run);
    op(a);
    a.mov(ecx, left);
    a.jmp(run);
    a.L(last);
    op(a);
}

// reg = min(reg, limit), unsigned, with a branch (the 386 has no cmov).
void emit_at_most(SystemAsm& a, const Xbyak::Reg32& reg, const Xbyak::Reg32& limit) {
    Xbyak::Label within;
    a.cmp(reg, limit);
    a.jbe(within);
    a.mov(reg, limit);
    a.L(within);
}

// EDI = where in the bounce buffer the piece of ECX bytes for EAX + EBX goes.
void emit_bounce_place(SystemAsm& a) {
    Xbyak::Label short_piece;
    a.mov(edi, uint32_t(uintptr_t(bounce)));
    a.cmp(ecx, same_offset_piece);
    a.jb(short_piece);
    a.lea(edi, ptr[eax + ebx]);
    a.and_(edi, page_size - 1);
    a.add(edi, uint32_t(uintptr_t(bounce)));
    a.L(short_piece);
}

// EAX = dest, EDX = src, ECX = n > 0, src < dest < src + n: the pieces from
// the top down, with EBX the bytes below the current piece and EBP the
// piece's greatest size (both kept on the return stack meanwhile).
void emit_overlapping_move_down(SystemAsm& a) {
    Xbyak::Label bounced, direct, done;
    a.push(ebx);
    a.push(ebp);
    a.mov(ebx, ecx);
    a.mov(ebp, eax);
    a.sub(ebp, edx);
    a.cmp(ebp, direct_distance);
    a.jae(direct);
    a.mov(ebp, piece_size);
    a.L(bounced);
    a.mov(ecx, ebp);
    emit_at_most(a, ecx, ebx);
    a.sub(ebx, ecx);
    a.lea(esi, ptr[edx + ebx]);
    emit_bounce_place(a);
    emit_move_up(a);
    a.mov(ecx, esi);  // the piece's size: how far ESI went
    a.sub(ecx, edx);
    a.sub(ecx, ebx);
    a.sub(edi, ecx);
    a.mov(esi, edi);
    a.lea(edi, ptr[eax + ebx]);
    emit_move_up(a);
    a.test(ebx, ebx);
    a.jnz(bounced);
    a.jmp(done);
    a.L(direct);
    a.mov(ecx, ebp);
    emit_at_most(a, ecx, ebx);
    a.sub(ebx, ecx);
    a.lea(esi, ptr[edx + ebx]);
    a.lea(edi, ptr[eax + ebx]);
    emit_move_up(a);
    a.test(ebx, ebx);
    a.jnz(direct);
    a.L(done);
    a.pop(ebp);
    a.pop(ebx);
}

void emit_bmove(SystemAsm& a, bool checked) {
    Xbyak::Label done, upward, copied;
    RangeChecks checks;
    a.call_routine(system_routines().stack_params[3]);
    a.mov(eax, dword[a.psp + 8]);  // dest
    a.mov(edx, dword[a.psp + 4]);  // src
    a.mov(ecx, dword[a.psp]);      // n
    if (checked) emit_first_byte_check(a, checks);
    a.test(ecx, ecx);
    a.jle(done, Xbyak::CodeGenerator::T_NEAR);
    if (checked) emit_last_byte_check(a, checks);
    a.push(a.psp);
    // Upward whenever the source is not below the destination, or the
    // destination lies beyond the source's last byte.
    a.mov(esi, edx);
    a.mov(edi, eax);
    a.sub(edi, edx);
    a.jbe(upward);
    a.cmp(edi, ecx);
    a.jae(upward);
    emit_overlapping_move_down(a);
    a.jmp(copied);
    a.L(upward);
    a.mov(edi, eax);
    emit_in_runs(a, emit_move_up, ebx);
    a.L(copied);
    a.pop(a.psp);
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.L(done);
    a.add(a.psp, 12);
    a.ret();
    if (checked) emit_range_faults(a, checks);
}

}  // namespace

void gen_bmove(SystemAsm& a) { emit_bmove(a, true); }
void gen_bmove_unchecked(SystemAsm& a) { emit_bmove(a, false); }

void gen_fill(SystemAsm& a) {
    Xbyak::Label done;
    RangeChecks checks;
    a.call_routine(system_routines().stack_params[3]);
    a.mov(eax, dword[a.psp + 8]);  // addr
    a.mov(ecx, dword[a.psp + 4]);  // n
    emit_first_byte_check(a, checks);
    a.test(ecx, ecx);
    a.jle(done);
    emit_last_byte_check(a, checks);
    a.mov(edi, eax);
    a.mov(eax, dword[a.psp]);  // c
    emit_in_runs(a, emit_fill_up, edx);
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.L(done);
    a.add(a.psp, 12);
    a.ret();
    emit_range_faults(a, checks);
}

}  // namespace kalvo
