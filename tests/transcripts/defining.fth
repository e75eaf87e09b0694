\ The defining-word construction refuses each misplaced part, and the
\ half-built definition goes with the error.
: d1 build> build>                                \ expect error: 34
: d2 1 build>                                     \ expect error: 37
: d3 does>                                        \ expect error: 38
: d4 build> does> does>                           \ expect error: 35
: d5 build> does> ;                               \ expect error: 41
: d6 build> ;                                     \ expect error: 41
d5                                                \ expect error: 20
build>                                            \ expect error: 26
does>                                             \ expect error: 26
deferred x                                        \ expect error: 124
x                                                 \ expect error: 20
defer                                             \ expect error: 124
struct                                            \ expect error: 124
endstruct                                         \ expect error: 124
.S                                                \ expect: Stack: empty
