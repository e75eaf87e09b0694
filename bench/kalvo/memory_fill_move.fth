\ Memory fill and move over a 64 KB byte array, 60000 rounds: fill it, mark
\ its first byte, copy the first half onto the second, shift it all up by
\ one byte (an overlapping copy), and add two bytes to a checksum.
: barray ( n -- ) build> ballot drop does> ( i -- addr ) + ;
65536 barray buf
: round ( sum i -- sum' ) dup 251 mod >r 0 buf 65536 r> fill 7 * 255 and 0 buf C! 32768 buf 0 buf 32768 bmove 1 buf 0 buf 65535 bmove 32769 buf C@ + 100 buf C@ + ;
: rounds ( -- sum ) 0 60000 0 do i round loop ;
rounds .
(bye)
