// The dual-mode comparisons ( a b -- flag ). The flag is made in EBX with no
// branch but one short skip: EBX starts at 0, and the dec that turns it into
// -1 is jumped over when the relation fails.
#include "compiler/primitive_compare.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/literal_folding.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

enum Relation : int {
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    u_less,
    u_less_equal,
    u_greater,
    u_greater_equal,
};

struct RelationCode {
    x86::Cond skip_when_false;  // the condition of the short jump over the dec
    bool is_unsigned;           // a literal 0 is compared with cmp like any other
};

constexpr RelationCode relations[] = {
    {x86::Cond::ne, false},  // ==
    {x86::Cond::e, false},   // !=
    {x86::Cond::ge, false},  // <
    {x86::Cond::g, false},   // <=
    {x86::Cond::le, false},  // >
    {x86::Cond::l, false},   // >=
    {x86::Cond::ae, true},   // U<
    {x86::Cond::a, true},    // U<=
    {x86::Cond::be, true},   // U>
    {x86::Cond::b, true},    // U>=
};

// The execute side's skip, written as bytes because its condition comes
// from the table: jcc rel8 over dec ebx, one byte.
constexpr uint8_t dec_ebx = 0x4B;
constexpr int8_t skip_dec_distance = 1;
constexpr uint8_t jcc_short_opcode = 0x70;  // + the condition

// The flags of the comparison are set: EBX (0) becomes the flag, which
// replaces the top cell.
void compile_flag_to_top(Relation r) {
    using namespace x86;
    Patch skip = jcc_forward(relations[r].skip_when_false, Width::rel8);
    dec(ebx);
    patch(skip, code_here_address());
    mov(dword_at(psp), ebx);
}

template <Relation R>
void execute_compare(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 2);
    a.lodsd();
    a.xor_(ebx, ebx);
    a.cmp(dword[a.psp], eax);
    a.db(jcc_short_opcode | uint8_t(relations[R].skip_when_false));
    a.db(uint8_t(skip_dec_distance));
    a.db(dec_ebx);
    a.mov(dword[a.psp], ebx);
    a.ret();
}

// No two-literal form: a literal beneath the top one stays a push.
template <Relation R>
void compile_compare() {
    using namespace x86;
    int32_t literal[2];
    bool one_literal = take_literal_operands(1, literal) == 1;
    uint32_t start = code_here_address();
    if (one_literal) {
        compile_safe_prefix(1);
        mov(eax, dword_at(psp));
        xor_(ebx, ebx);
        // or sets the flags as cmp with 0 does, in two bytes instead of five.
        if (literal[0] == 0 && !relations[R].is_unsigned) or_(eax, eax);
        else cmp_eax(literal[0]);
    } else {
        compile_safe_prefix(2);
        lodsd();
        xor_(ebx, ebx);
        cmp(dword_at(psp), eax);
    }
    compile_flag_to_top(R);
    if (tier::hooks.comparison)
        tier::hooks.comparison(start, relations[R].skip_when_false, one_literal, one_literal ? literal[0] : 0);
}

template <Relation R>
void gen_compare(SystemAsm& a) {
    emit_dual_mode_routine(a, execute_compare<R>, compile_compare<R>);
}

}  // namespace

void gen_equal(SystemAsm& a) { gen_compare<equal>(a); }
void gen_not_equal(SystemAsm& a) { gen_compare<not_equal>(a); }
void gen_less(SystemAsm& a) { gen_compare<less>(a); }
void gen_less_equal(SystemAsm& a) { gen_compare<less_equal>(a); }
void gen_greater(SystemAsm& a) { gen_compare<greater>(a); }
void gen_greater_equal(SystemAsm& a) { gen_compare<greater_equal>(a); }
void gen_u_less(SystemAsm& a) { gen_compare<u_less>(a); }
void gen_u_less_equal(SystemAsm& a) { gen_compare<u_less_equal>(a); }
void gen_u_greater(SystemAsm& a) { gen_compare<u_greater>(a); }
void gen_u_greater_equal(SystemAsm& a) { gen_compare<u_greater_equal>(a); }

}  // namespace kalvo
