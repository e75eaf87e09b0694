\ Memory fill and move over a 64 KB byte array, 60000 rounds: fill it, mark
\ its first byte, copy the first half onto the second, shift it all up by
\ one byte (an overlapping copy), and add two bytes to a checksum.
create buf 65536 allot
: round ( sum i -- sum' ) dup 251 mod >r buf 65536 r> fill 7 * 255 and buf c! buf buf 32768 + 32768 move buf buf 1 + 65535 move buf 32769 + c@ + buf 100 + c@ + ;
: rounds ( -- sum ) 0 60000 0 do i round loop ;
rounds . cr bye
