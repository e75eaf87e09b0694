\ The drawing benchmark: 10,000 random lines and 1,000 filled boxes in
\ 640x480x16. The coordinates come from the minimal standard generator
\ (16807 x mod 2^31 - 1, by Schrage's method so that nothing overflows), as
\ in the reference loop (reference.c), which draws the same pixels. With
\ "draw" false the same numbers are made and dropped: that run's time is
\ taken off.
graphics
variable seed
: rnd ( -- x )
  seed @ dup 127773 mod 16807 * swap 127773 / 2836 * -
  dup 0 > if else 2147483647 + then dup seed ! ;
: below ( n -- r ) rnd swap mod ;
: coords ( -- x1 y1 x2 y2 ) 640 below 480 below 640 below 480 below ;
: lines ( draw -- ) 10000 0 do coords 16 below 6 pick if line else drop drop drop drop drop then loop drop ;
: boxes ( draw -- ) 1000 0 do coords 16 below FILLED 7 pick if box else drop drop drop drop drop drop then loop drop ;
\ The BIOS event-wait count (0040:009Ch) runs down a microsecond at a time:
\ the difference of two readings is the time between them.
: elapsed ( t0 -- us ) 0x49C [@] - ;
