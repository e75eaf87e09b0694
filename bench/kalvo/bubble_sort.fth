\ Bubble sort of 4000 cells filled from a small congruential generator
\ (values below 65537, so that 32-bit and 64-bit cells agree), five times
\ over (filled afresh each time); a weighted checksum of the sorted cells.
: array ( n -- ) build> allot drop does> ( i -- addr ) swap 4 * + ;
4000 array data
variable seed
: random ( -- n ) seed @ 75 * 74 + 65537 mod dup seed ! ;
: fill-cells ( -- ) 12345 seed ! 4000 0 do random i data ! loop ;
: bubble ( -- ) 4000 1 do 4000 i - 0 do i data @ i 1 + data @ ddup > if i data ! i 1 + data ! else ddrop then loop loop ;
: checksum ( -- n ) 0 4000 0 do i data @ i 1 + * + 16777215 and loop ;
: sorts ( -- ) 5 0 do fill-cells bubble loop ;
sorts checksum .
(bye)
