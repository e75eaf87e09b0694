\ Integer matrix multiply: two 100 x 100 matrices of small values, their
\ product computed 50 times, then the sum of the product's cells.
: array ( n -- ) build> allot drop does> ( i -- addr ) swap 4 * + ;
10000 array ma
10000 array mb
10000 array mc
: init ( -- ) 100 0 do 100 0 do j i + 10 mod j 100 * i + ma ! j i * 7 mod j 100 * i + mb ! loop loop ;
\ mc[r,c] = sum over x of ma[r,x] * mb[x,c]: inside the loop over x, r is k,
\ c is j and x is i; after it r is j and c is i.
: multiply ( -- ) 100 0 do 100 0 do 0 100 0 do k 100 * i + ma @ i 100 * j + mb @ * + loop j 100 * i + mc ! loop loop ;
: total ( -- n ) 0 10000 0 do i mc @ + loop ;
: bench ( -- n ) init 50 0 do multiply loop total ;
bench .
(bye)
