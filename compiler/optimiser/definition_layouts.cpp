// The layouts where control meets in a whole definition, planned before it
// is compiled (definition_compiler_parts.h).
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/definition_compiler_parts.h"

namespace kalvo::optimiser::whole {

// The layout of each structure's meeting points (VirtualStack::normalize):
// its top cells stay in registers where the depth is known from the
// definition's start through the whole structure (no call, each branch
// and each pass leaving it as deep as it found it), as many as exist there
// for certain (pushed here, or beneath the definition's start where the
// code has already reached them), at most two.
void Compiler::plan_layouts() {
    struct Open {
        uint32_t op;
        int32_t depth;
        int32_t exists;
        bool clean;
        int32_t first_depth;  // else: the depth at the end of the first part
        bool has_else;
    };
    Open stack[64];
    uint32_t open = 0, loops_open = 0;
    int32_t depth = 0, below = 0;  // below: cells beneath the start reached
    auto take = [&](int32_t takes, int32_t pushes) {
        if (takes - depth > below) below = takes - depth;
        depth += pushes - takes;
    };
    // After a call (or an unbalanced structure) the depth is counted again
    // from there: the cells pushed since exist; the structures open across
    // it keep their cells in memory.
    auto unknown = [&] {
        depth = below = 0;
        for (uint32_t n = 0; n < open; ++n) stack[n].clean = false;
    };
    auto opened = [&](uint32_t k) {
        int32_t cap = 2;
        int32_t exists = depth + below;
        stack[open++] = {k, depth, exists < cap ? exists : cap, true, 0, false};
    };
    auto closed = [&](const Open& o, bool balanced) {
        merge_layout[o.op] = uint8_t(o.clean && balanced && o.exists > 0 ? o.exists : 0);
    };
    for (uint32_t k = 0; k < count; ++k) merge_layout[k] = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const Op& o = ops[k];
        switch (o.kind) {
        case OpKind::literal:
        case OpKind::variable:
        case OpKind::index: take(0, 1); break;
        case OpKind::binary:
        case OpKind::multiply:
        case OpKind::compare: take(2, 1); break;
        case OpKind::nip:
            take(1, 1);
            depth -= 1;
            break;
        case OpKind::divide: take(2, 1); break;
        case OpKind::negate:
        case OpKind::invert:
        case OpKind::fetch:
        case OpKind::element:
        case OpKind::byte_element: take(1, 1); break;
        case OpKind::dup: take(1, 2); break;
        // Cells dropped are not read: they count as reached only when read.
        case OpKind::drop: depth -= 1; break;
        case OpKind::swap: take(2, 2); break;
        case OpKind::over: take(2, 3); break;
        case OpKind::ddup: take(2, 4); break;
        case OpKind::ddrop: depth -= 2; break;
        case OpKind::store:
        case OpKind::plus_store: take(2, 0); break;
        case OpKind::rot:
        case OpKind::minus_rot: take(3, 3); break;
        case OpKind::tuck: take(2, 3); break;
        case OpKind::call:
        case OpKind::exit: unknown(); break;
        case OpKind::do_:
            take(2, 0);
            ++loops_open;
            opened(k);
            break;
        case OpKind::begin: opened(k); break;
        case OpKind::if_:
        case OpKind::while_:
            take(1, 0);
            opened(k);
            break;
        case OpKind::else_: {
            Open& st = stack[open - 1];
            st.first_depth = depth;
            st.has_else = true;
            depth = st.depth;
            break;
        }
        case OpKind::then: {
            Open st = stack[--open];
            bool balanced = depth == (st.has_else ? st.first_depth : st.depth) && depth == st.depth;
            closed(st, balanced);
            if (!balanced) unknown();
            break;
        }
        case OpKind::loop:
        case OpKind::plus_loop: {
            if (o.kind == OpKind::plus_loop) take(1, 0);
            Open st = stack[--open];
            --loops_open;
            closed(st, depth == st.depth);
            if (depth != st.depth) unknown();
            break;
        }
        case OpKind::repeat: {
            Open w = stack[--open];
            Open b = stack[--open];
            bool balanced = depth == b.depth;
            closed(b, balanced);
            closed(w, balanced && b.clean);
            depth = w.depth;
            if (!balanced) unknown();
            break;
        }
        case OpKind::until:
        case OpKind::again: {
            if (o.kind == OpKind::until) take(1, 0);
            Open b = stack[--open];
            closed(b, depth == b.depth);
            if (depth != b.depth) unknown();
            break;
        }
        }
    }
}

}  // namespace kalvo::optimiser::whole
