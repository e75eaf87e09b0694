\ save.exe's checks come before anything is written, in this order.
null$ save.exe                                    \ expect error: 117
: main 7 . ;
5 save.exe                                        \ expect error: 7
: open [ null$ save.exe ]                         \ expect error: 29
dynamic null$ save.exe                            \ expect error: 45
: later save.exe ;                                \ expect error: 32
\ A name that cannot be written: -1, and the system goes on.
null$ save.exe .                                  \ expect: -1
" NOWHERE/APP.EXE" save.exe .                     \ expect: -1
main                                              \ expect: 7
?turnkey . ?KalvoTurnkey .                        \ expect: 00
.S                                                \ expect: Stack: empty
