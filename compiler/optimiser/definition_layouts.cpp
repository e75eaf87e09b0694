// The layouts where control meets in a whole definition, planned before it
// is compiled (definition_compiler_parts.h).
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/definition_compiler_parts.h"

namespace kalvo::optimiser::whole {

// The layout of each structure's meeting points (VirtualStack::normalize;
// an if's else holds the layout where its parts meet at `then`):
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
        uint32_t else_op;
        int32_t below;        // the cells beneath the start reached at the opening
    };
    Open stack[64];
    uint32_t open = 0;
    int32_t depth = 0, below = 0;  // below: cells beneath the start reached
    // Cells dropped are not read: those beneath the start count as
    // reached only when read.
    auto take = [&](int32_t takes, int32_t pushes, int32_t reads) {
        if (reads - depth > below) below = reads - depth;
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
        stack[open++] = {k, depth, exists < cap ? exists : cap, true, 0, false, 0, below};
    };
    auto closed = [&](const Open& o, bool balanced) {
        merge_layout[o.op] = uint8_t(o.clean && balanced && o.exists > 0 ? o.exists : 0);
    };
    for (uint32_t k = 0; k < count; ++k) merge_layout[k] = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const Op& o = ops[k];
        switch (o.kind) {
        case OpKind::call:
        case OpKind::exit: unknown(); break;
        case OpKind::do_:
            take(2, 0, 2);
            opened(k);
            break;
        case OpKind::begin: opened(k); break;
        case OpKind::if_:
        case OpKind::while_:
            take(1, 0, 1);
            opened(k);
            break;
        case OpKind::else_: {
            Open& st = stack[open - 1];
            st.first_depth = depth;
            st.has_else = true;
            st.else_op = k;
            depth = st.depth;
            break;
        }
        case OpKind::then: {
            Open st = stack[--open];
            bool agree = depth == (st.has_else ? st.first_depth : st.depth);
            bool balanced = agree && depth == st.depth;
            closed(st, balanced);
            if (st.has_else) merge_layout[st.else_op] = merge_layout[st.op];
            // Both parts changing the depth alike: the layout at the jump
            // stands for the else part's start, the meeting at `then` has
            // the cells that exist there (as certain as at the opening).
            if (agree && !balanced && st.has_else && st.clean) {
                int32_t exists = depth + st.below;
                merge_layout[st.op] = uint8_t(st.exists > 0 ? st.exists : 0);
                merge_layout[st.else_op] = uint8_t(exists <= 0 ? 0 : exists < 2 ? exists : 2);
            }
            if (!agree || (!balanced && !st.has_else)) unknown();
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
        // The loops that close where they jump back: +loop takes its step,
        // until its flag.
        case OpKind::loop:
        case OpKind::plus_loop:
        case OpKind::until:
        case OpKind::again: {
            if (o.kind == OpKind::plus_loop || o.kind == OpKind::until) take(1, 0, 1);
            Open st = stack[--open];
            closed(st, depth == st.depth);
            if (depth != st.depth) unknown();
            break;
        }
        default: {
            StackEffect e;
            if (stack_effect(o.kind, e)) take(e.takes, e.pushes, e.reads);
        }
        }
    }
}

}  // namespace kalvo::optimiser::whole
