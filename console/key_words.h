// The keyboard's words: key, ?key, the modifier queries, KeyIndice,
// ?KeyState and KbdFile in the root vocabulary, and the key codes of the
// fkeys vocabulary. C++ bodies for the table of built-in words.
#pragma once
#include <cstdint>

#include "console/key_table.h"

namespace kalvo {

void word_key();          // key ( -- code ): waits for a key, no overflow check
// What key waits with, for C++ that reads keys as key does: the other
// threads run while the FIFO is empty (key_wait never yields).
uint16_t key_yielding();
void word_key_query();    // ?key ( -- flag )
void word_shift_key();    // ?ShiftKey ( -- n )
void word_ctrl_key();     // ?CtrlKey ( -- n )
void word_alt_key();      // ?AltKey ( -- n )
void word_key_indice();   // KeyIndice ( code -- index )
void word_key_state();    // ?KeyState ( index -- flag )
void word_kbd_file();     // KbdFile ( string -- )

// fkeys: the bits of a synthesized code, constants of the table.
constexpr int32_t shifted_bit = 0x200;  // Shift-ed
constexpr int32_t ctrled_bit = 0x400;   // Ctrl-ed
constexpr int32_t alted_bit = 0x800;    // Alt-ed
constexpr int32_t keypad_bit = 0x80;    // KeyPad-ed: the E0 key's mark

// The plain code of a named key without the E0 mark and the top four bits,
// so that KEY_INS is 0x0152 for the grey and the keypad Insert alike.
constexpr uint16_t fkey_code_mask = 0x0F7F;
void push_fkey_code(int entry);      // KEY_INS .. KEY_-, KEY_F1 .. KEY_F12
void push_fkey_alt_code(int entry);  // KEY_ALT_A .. KEY_ALT_N: the Alt code, unmasked

// One body per fkeys word, by its entry in the key-name table
// (KeyNameEntry): word_fkey<key_name_ins>, word_fkey<key_name_f1 + 11>,
// word_fkey_alt<key_name_alt_a + 3>, ...
template <int entry>
void word_fkey() { push_fkey_code(entry); }
template <int entry>
void word_fkey_alt() { push_fkey_alt_code(entry); }

}  // namespace kalvo
