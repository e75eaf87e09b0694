// The local frame of a colon definition: up to four cells on the machine
// stack, made by 1loc ... 4loc (enter 4n,0) and given back by the leave of
// the epilogue, which every exit reaches. Cell k is the dword at
// [ebp - 4 - 4k]; @k, !k and +!k reach it inline, without the safe prefix,
// the overflow check or the overflow trap. All of them are immediate and
// compile state only.
#pragma once

namespace kalvo {

void word_1loc();
void word_2loc();
void word_3loc();
void word_4loc();

void word_fetch_local0();  // @0 ( -- x )
void word_fetch_local1();
void word_fetch_local2();
void word_fetch_local3();
void word_store_local0();  // !0 ( x -- )
void word_store_local1();
void word_store_local2();
void word_store_local3();
void word_plus_store_local0();  // +!0 ( n -- )
void word_plus_store_local1();
void word_plus_store_local2();
void word_plus_store_local3();

}  // namespace kalvo
