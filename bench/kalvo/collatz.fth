\ Five times the total number of Collatz steps of 1 .. 99999 (no value on the way
\ reaches 2^31).
: clen ( n -- steps ) 0 swap begin dup 1 <> while dup 1 and if 3 * 1 + else 2 / then swap 1 + swap repeat drop ;
: collatz ( -- total ) 0 5 0 do 100000 1 do i clen + loop loop ;
collatz .
(bye)
