\ Numbers in and out: bases, prefixes, character literals, the printers
\ and the stack display.
'A .                                \ expect: 65
'AB .                               \ expect: 16706
hex FF . 10 . decimal 10 .          \ expect: FF1010
0x10 .                              \ expect: 16
-7 3 /mod . .                       \ expect: -2-1
7 -3 / .                            \ expect: -2
12 5 .R                             \ expect: 12
-5 U.                               \ expect: 4294967291
255 H.                              \ expect: FF
255 04H.                            \ expect: 00FF
2147483647 .                        \ expect: 2147483647
2147483648 .                        \ expect error: 105
1 2 3 .S                            \ expect: Stack: 1 2 3
rot .S                              \ expect: Stack: 2 3 1
drop drop drop .S                   \ expect: Stack: empty
