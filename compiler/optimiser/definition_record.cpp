#include "compiler/optimiser/definition_record.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/control_support.h"
#include "dictionary/builtin_words.h"
#include "compiler/optimiser/element_access.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo::optimiser {

DefinitionRecord definition_record;

namespace {

// HERE when the interpreter last finished a token: code found at a token's
// start beyond it was written by no word the record holds.
uint32_t here_after_token = 0;

// The built-in words that the whole-definition compiler knows, by the code
// their records point at (an alias shares its word's code; a user's word
// of the same name has code of its own).
struct Known {
    const char* name;
    Op op;
    uint32_t code = 0;
};

constexpr Op op(OpKind k) { return Op{k}; }
constexpr Op alu_op(x86::Alu a) { return Op{OpKind::binary, x86::Cond::e, uint8_t(a)}; }
constexpr Op compare_op(x86::Cond c) { return Op{OpKind::compare, c}; }
constexpr Op memory_op(OpKind k, uint8_t bytes) { return Op{k, x86::Cond::e, 0, bytes}; }
constexpr Op skip_op() { return Op{OpKind::literal, x86::Cond::e, 0xFF}; }  // a word that compiles nothing

Known known[] = {
    {"+", alu_op(x86::Alu::add)},  {"-", alu_op(x86::Alu::sub)},
    {"and", alu_op(x86::Alu::and_)}, {"or", alu_op(x86::Alu::or_)},
    {"xor", alu_op(x86::Alu::xor_)}, {"*", op(OpKind::multiply)},
    {"/", op(OpKind::divide)},
    {"==", compare_op(x86::Cond::e)}, {"!=", compare_op(x86::Cond::ne)},
    {"<", compare_op(x86::Cond::l)},  {"<=", compare_op(x86::Cond::le)},
    {">", compare_op(x86::Cond::g)},  {">=", compare_op(x86::Cond::ge)},
    {"U<", compare_op(x86::Cond::b)}, {"U<=", compare_op(x86::Cond::be)},
    {"U>", compare_op(x86::Cond::a)}, {"U>=", compare_op(x86::Cond::ae)},
    {"negate", op(OpKind::negate)}, {"invert", op(OpKind::invert)},
    {"dup", op(OpKind::dup)},   {"drop", op(OpKind::drop)}, {"swap", op(OpKind::swap)},
    {"over", op(OpKind::over)}, {"under", op(OpKind::nip)}, {"ddrop", op(OpKind::ddrop)},
    {"ddup", op(OpKind::ddup)}, {"rot", op(OpKind::rot)},   {"-rot", op(OpKind::minus_rot)},
    {"tuck", op(OpKind::tuck)},
    {"@", memory_op(OpKind::fetch, 4)},  {"C@", memory_op(OpKind::fetch, 1)},
    {"!", memory_op(OpKind::store, 4)},  {"C!", memory_op(OpKind::store, 1)},
    {"+!", op(OpKind::plus_store)},
    {"do", op(OpKind::do_)},     {"enddo", op(OpKind::loop)}, {"+enddo", op(OpKind::plus_loop)},
    {"if", op(OpKind::if_)},     {"else", op(OpKind::else_)}, {"endif", op(OpKind::then)},
    {"begin", op(OpKind::begin)}, {"while", op(OpKind::while_)}, {"repeat", op(OpKind::repeat)},
    {"until", op(OpKind::until)}, {"again", op(OpKind::again)}, {"exit", op(OpKind::exit)},
    {"(", skip_op()}, {")", skip_op()}, {"\\", skip_op()}, {";", skip_op()},
};

const char* index_names[] = {"i", "j", "k", "l", "m"};
uint32_t index_codes[5];
uint32_t mod_word = 0;

// The ordinary stack words, which check their cells (and the room for what
// they push) in every mode.
Known ordinary[] = {
    {"ddup", op(OpKind::ddup)}, {"tuck", op(OpKind::tuck)}, {"rot", op(OpKind::rot)}, {"-rot", op(OpKind::minus_rot)},
};

void add(const Op& o) {
    DefinitionRecord& r = definition_record;
    if (!r.valid) return;
    if (r.count == max_recorded_ops) {
        r.valid = false;
        return;
    }
    r.ops[r.count++] = o;
}

// Whatever the recorded code could not follow: the switches that add
// checks, hex code, emission redirected into older code.
bool conditions_hold() {
    return !switch_on(var_safe) && !switch_on(var_iarithoverflow) && !sys.HexMode && sys.EmitRedirect == 0 &&
           code_here_address() == here_after_token;
}

// A user's child: an array's element, a byte array's address, a
// variable's, or a call of its head.
Op child_op(uint32_t code) {
    uint32_t field, run_time;
    Op o{OpKind::call};
    o.target = code;
    if (!child_parts(code, field, run_time)) return o;
    ElementScale scale;
    if (element_shape(run_time, scale)) {
        o.kind = OpKind::element;
        o.scale_multiply = scale.multiply;
        o.value = scale.amount;
    } else if (code_byte(run_time) == 0xC3) {
        o.kind = OpKind::variable;
    } else if (code_byte(run_time) == 0xAD && code_byte(run_time + 1) == 0x01 && code_byte(run_time + 2) == 0x06 &&
               code_byte(run_time + 3) == 0xC3) {
        o.kind = OpKind::byte_element;  // lodsd; add [esi],eax; ret
    } else {
        return o;
    }
    o.field = field;
    return o;
}


// A word this edition lacks matches none (no word's code is 0).
uint32_t code_of(const char* name) { return builtin_index(name) < 0 ? 0 : run_time_word(name); }

}  // namespace

void record_install() {
    for (Known& k : known) k.code = code_of(k.name);
    for (Known& k : ordinary) k.code = k.op.target = code_of(k.name);
    for (uint32_t n = 0; n < 5; ++n) index_codes[n] = code_of(index_names[n]);
    mod_word = code_of("mod");
}

uint32_t mod_code() { return mod_word; }

void record_token_done() { here_after_token = code_here_address(); }

void record_definition_opened() {
    here_after_token = code_here_address();
    definition_record.count = 0;
    definition_record.valid = conditions_hold();
}

void record_unknown() { definition_record.valid = false; }

void record_number(int32_t value) {
    if (!conditions_hold()) definition_record.valid = false;
    Op o{OpKind::literal};
    o.value = value;
    add(o);
}

void record_word(uint32_t word_offset) {
    DefinitionRecord& r = definition_record;
    if (!r.valid) return;
    const WordRecord* w = word_record(word_offset);
    uint8_t a = w->Attributes;
    if (!conditions_hold() || (a & (attr::defining | attr::macro | attr::run_time))) {
        r.valid = false;
        return;
    }
    if (a & attr::immediate) {
        for (const Known& k : known) {
            if (k.code != w->Code) continue;
            if (!(k.op.kind == OpKind::literal && k.op.alu == 0xFF)) add(k.op);
            return;
        }
        r.valid = false;
        return;
    }
    for (uint32_t n = 0; n < 5; ++n) {
        if (index_codes[n] != w->Code) continue;
        Op o{OpKind::index};
        o.value = int32_t(n);
        o.target = w->Code;
        add(o);
        return;
    }
    for (const Known& k : ordinary)
        if (k.code == w->Code) return add(k.op);
    add(child_op(w->Code));
}

}  // namespace kalvo::optimiser
