\ Control structures inside definitions, and what they refuse outside one.
: iff if 1 else 2 then ; 0 iff . -1 iff .                     \ expect: 21
: cnt 0 begin 1 + dup 5 = until ; cnt .                        \ expect: 5
: wh 0 begin dup 3 < while 1 + repeat ; wh .                   \ expect: 3
: ten 10 0 do i . loop ; ten                                   \ expect: 0123456789
: nine 3 times 9 . endtimes ; nine                             \ expect: 999
: cl case 1 of 11 endof 2 of 22 endof 99 endcase ;
1 cl . 2 cl . 5 cl .                                           \ expect: 112299
10 0 do i . loop                                               \ expect error: 26
: open-if 1 if ;                                               \ expect error: 75
open-if                                                        \ expect error: 20
