\ The local frame: up to four cells on the machine stack, a frame for each
\ activation, given back on every way out.
: t 2loc 5 !0 7 !1 @0 @1 + ; t .                  \ expect: 12
: cd 1loc !0 begin @0 . loop0 ; 3 cd              \ expect: 321
: acc 4loc 0 !3 !2 !1 !0 @0 +!3 @1 +!3 @2 +!3 @3 ; 1 2 3 acc .   \ expect: 6
: pick0 1loc !0 @0 0 < if 0 exit then @0 ; -4 pick0 . 9 pick0 .   \ expect: 09
: outer 1loc !0 t @0 + ; 30 outer .               \ expect: 42
.S                                                \ expect: Stack: empty
: twice 1loc 2loc                                 \ expect error: 85
twice                                             \ expect error: 20
: none @0 ;                                       \ expect error: 86
: beyond 1loc @1 ;                                \ expect error: 86
@0                                                \ expect error: 26
4loc                                              \ expect error: 26
: fresh 1 ; fresh .                               \ expect: 1
