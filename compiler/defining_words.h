// Defining words: the construction `build>` ... `allot` ... `does>` that
// makes a colon definition a defining word, the making of a child by the
// interpreter, and rt_does>, which ends every build part.
//
// A child's code is a 21-byte head, written by rt_allot, that pushes its
// block's current address read through its data record and returns to
// offset 21, where the tail that rt_does> writes calls the defining word's
// run-time part:
//    0  E8 00 00 00 00        call 5
//    5  83 04 24 10           add dword [esp],16
//    9  8B 87 d32             mov eax,[edi+record+10]
//   15  83 EE 04 89 06        the push of eax
//   20  C3                    ret, to 21
//   21  E8 rel32              call the run-time part
//   26  C3                    ret
//   27  90 ...                to the next multiple of 4
// The defining word reaches its run-time part through its own record: after
// its call of rt_does> comes the offset of its RunTime field in the Names
// Infos Area, and the run-time part follows that dword.
#pragma once
#include <cstdint>

namespace kalvo {

// build>, create: immediate, compile state.
void word_build();
// does>: immediate, compile state.
void word_does();

// The 21 bytes at the start of a child's code: push the address read from
// the data record (record offset + 10 at [edi + d32]), then return into the
// tail that follows.
constexpr uint32_t child_head_size = 21;
void emit_child_head(uint32_t record);

// The dynamic stub of a child made while `dynamic` is pending: the head's
// first two instructions, a call of rt_DynVarNotAll with the build part's
// offset from CodeBase, then the tail that calls rt_isDynVarAlAll and jumps
// to the run-time part, and the offset kept to restore the first one:
//    0  E8 00 00 00 00 | 83 04 24 10
//    9  E8 rt_DynVarNotAll | 14 build part - CodeBase | 18 90 90 90
//   21  E8 rt_isDynVarAlAll | 26 E9 run-time part | 31 build part - CodeBase
//   35  90 to the next multiple of 4
// The child's Size and CodeEnd are set; it is finished.
constexpr uint32_t dynamic_stub_size = 35;
void emit_dynamic_stub(uint32_t defining_word);

// rt_does> ( -- ): called at the end of a build part.
void word_rt_does();

// The interpreter's path for a defining word in execute state: the child's
// header from the next token, its Creator, then the build part. The child
// stays the open definition until rt_does> has written its tail, so that
// an error in between forgets it with its code and data.
void apply_defining_word(uint32_t defining_word);

}  // namespace kalvo
