// The words of the open definition as the interpreter met them, for the
// optimising tier's compiler of whole definitions (definition_compiler.cpp).
// While a definition is compiled, the default forms (and the tier's own
// forms at each emission point) are emitted as usual; alongside, each word
// and number is noted here as an operation. At `;`, when every operation is
// one that the whole-definition compiler knows, the code is compiled again
// from the record, the stack kept in registers between the points where
// anything can see it.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::optimiser {

enum class OpKind : uint8_t {
    literal,     // value
    binary,      // alu: + - and or xor
    multiply,    // *
    divide,      // /
    compare,     // cond: the condition under which the flag is true
    negate,
    invert,
    dup,
    drop,
    swap,
    over,
    nip,
    ddup,        // ordinary words: a call where the cells are not known
    ddrop,
    rot,
    minus_rot,
    tuck,
    fetch,       // bytes 4 or 1
    store,       // bytes 4 or 1
    plus_store,
    index,       // outer: 0 for i, 1 for j ...; target: the word
    element,     // a cell array's child: addr_field, scale (shift or factor)
    byte_element,  // a byte array's child (does> +): addr_field
    variable,    // a child whose run-time part only returns: addr_field
    call,        // target
    do_,
    loop,
    plus_loop,
    if_,
    else_,
    then,
    begin,
    while_,
    repeat,
    until,
    again,
    exit,
};

struct Op {
    OpKind kind;
    x86::Cond cond = x86::Cond::e;
    uint8_t alu = 0;        // x86::Alu for binary
    uint8_t bytes = 4;      // fetch, store
    bool scale_multiply = false;
    int32_t value = 0;      // literal; index: outer; element: shift or factor
    uint32_t target = 0;    // call, index: the word's code
    uint32_t field = 0;     // element, byte_element, variable: [edi + field]
};

constexpr uint32_t max_recorded_ops = 1024;

struct DefinitionRecord {
    Op ops[max_recorded_ops];
    uint32_t count = 0;
    bool valid = false;
};

extern DefinitionRecord definition_record;

// The recorder's hooks (compiler/tier_hooks.h).
void record_definition_opened();
void record_word(uint32_t word_offset);
void record_number(int32_t value);
void record_unknown();
void record_token_done();
void record_install();
// The code of the built-in mod, which a call op may name.
uint32_t mod_code();

}  // namespace kalvo::optimiser
