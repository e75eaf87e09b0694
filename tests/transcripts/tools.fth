\ The development tools in a session: bad input to each of them ends in
\ its error or the processor's exception report, and the session goes on.
: a ; : b a a ; : c a ; : d b a ;
winf nosuch                         \ expect error: 91
1 2 + .                             \ expect: 3
100 16 dump                         \ expect error: 16
-16 -1 dump                         \ expect error: 16
4 5 + .                             \ expect: 9
5 dump                              \ expect error: 97
.dump nosuch                        \ expect error: 91
.dis nosuch                         \ expect error: 91
: x winf ;                          \ expect error: 32
5 trace_type                        \ expect error: 7
trace_.S                            \ expect error: 124
trace_begin 42 trace_. trace_end trace_clear
pmode .                             \ expect: 0
' b .which type                     \ expect: a
' a .which .                        \ expect: -1
\ A word that a word of another vocabulary still calls keeps the
\ vocabulary; without that caller it goes.
vocabulary v
v current : inner ; kalvo current
v : outer inner ;
kalvo forget v                      \ expect error: 92
forget outer
kalvo forget v
v                                   \ expect error: 20
\ forget takes the callers, newer than the word, first.
forget a
b                                   \ expect error: 20
.cda .cref
