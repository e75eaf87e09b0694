\ Ticks, delays and random numbers. The generator starts from seed 1 in
\ every run, so these lines must come first.
1 6 rnd . 1 6 rnd . 1 6 rnd . 1 6 rnd .                            \ expect: 5155
0 99 rnd . -10 10 rnd . 0 0 rnd . 5 5 rnd . 100 1000 rnd .         \ expect: 24-405523
\ high below low works on the unsigned range: values outside low..high.
10 5 rnd .                                                         \ expect: 63904
: draw 0 9 rnd ; draw . draw .                                     \ expect: 46
0 -1 rnd                                                           \ expect error: 2
5 rnd                                                              \ expect error: 97
\ delay waits at least its ticks; 0 still yields once.
GetTicks 100 delay GetTicks swap - 100 >= .                        \ expect: -1
variable n
: counts begin 1 n +! Yield again ;
: waits 0 NewThread counts drop 0 delay n @ . 50 delay n @ 10 > . ;
waits                                                              \ expect: 1-1
\ A deadline already missed: the count is negative, the target lies behind
\ the counter, and delay only yields.
: late GetTicks 100 - GetTicks - delay 7 . ; late                  \ expect: 7
-1 delay 8 .                                                       \ expect: 8
delay                                                              \ expect error: 97
\ The clock words push their cells and check for room.
GetTime depth . ddrop ddrop                                        \ expect: 4
GetDate depth . ddrop ddrop                                        \ expect: 4
