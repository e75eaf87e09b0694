\ Every error is a report and the prompt back: the session goes on with its
\ stack emptied and an open definition removed.
nosuch                              \ expect error: 20
1 0 /                               \ expect error: 2
drop                                \ expect error: 97
: broken nosuch ;                   \ expect error: 20
broken                              \ expect error: 20
1 2 3 nosuch                        \ expect error: 20
.S                                  \ expect: Stack: empty
: after 42 ; after .                \ expect: 42
