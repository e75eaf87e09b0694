// The optimising tier's compiler of whole definitions: at `;`, a definition
// whose every word the record knows (definition_record.h) is compiled again from the record, with the stack
// kept in registers between the points where anything can see it
// (virtual_stack.h). docs/optimiser.md, item 15.
#pragma once

namespace kalvo::optimiser {

// At `;`, before its epilogue: true when the definition's code was made
// again (its start unchanged, the epilogue left to `;`).
bool compile_whole_definition();

}  // namespace kalvo::optimiser
