\ Three nested counted loops (1500 x 300 x 300) reading all three indices; the sum is kept
\ within 24 bits after each inner loop, so that 32-bit and 64-bit cells agree.
: nested ( -- n ) 0 1500 0 do 300 0 do 300 0 do i j + k xor + loop 16777215 and loop loop ;
nested . cr bye
