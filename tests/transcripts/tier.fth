\ Loops, comparisons, division and blocks in the forms that the optimising
\ tier (-O) compiles in its own way: every line prints the same with the
\ tier on and off. Loops that read a block through a child while a word
\ they call releases another block and runs dust, which moves theirs.
: array ( n -- ) build> allot drop does> ( i -- addr ) swap 4 * + ;
: t1 0 10 0 do i + loop ; t1 .                      \ expect: 45
: t2 0 4 0 do 3 0 do i j 10 * + + loop loop ; t2 .  \ expect: 192
: t3 0 3 0 do 3 0 do 3 0 do k i j + * + loop loop loop ; t3 .  \ expect: 54
: t4 0 0 10 do i + -3 +loop ; t4 .                  \ expect: 22
: t5 0 10 0 do i + 4 +loop ; t5 .                   \ expect: 12
: t6 0 10 0 do i 4 < when i + loop ; t6 .           \ expect: 6
: t7 10 0 do i 3 = if i exit then loop -1 ; t7 .     \ expect: 3
: t8 3 0 do i loop ; t8 .S depth drops                      \ expect: Stack: 0 1 2
: t9 0 0 do i loop ; t9 .S depth drops              \ expect: Stack: 0
: t10 i ; : t11 0 5 0 do t10 + loop ; t11 .          \ expect: 10
: t12 -7 2 / 7 -2 / -7 -2 / -9 4 / 9 -4 / ; t12 .S depth drops    \ expect: Stack: -3 -3 3 -2 -2
: t13 3 / ; -7 t13 7 t13 2147483647 t13 0x80000000 t13 .S depth drops   \ expect: Stack: -2 2 715827882 -715827882
: t14 -10 / ; 0x80000000 t14 99 t14 -99 t14 .S depth drops    \ expect: Stack: 214748364 -9 9
: t15 0x80000000 / ; 0x80000000 t15 -1 t15 5 t15 .S depth drops   \ expect: Stack: 1 0 0
: t16 / ; 7 0 t16                                    \ expect error: 2
: t17 -1 / ; 0x80000000 t17                          \ expect error: 2
: t18 swap - ; 3 10 t18 .                           \ expect: 7
: t19 5 < if 1 else 2 then ; 4 t19 5 t19 .S depth drops    \ expect: Stack: 1 2
: t20 < if 1 else 2 then ; 4 5 t20 5 4 t20 -1 0 t20 .S depth drops    \ expect: Stack: 1 2 1
: t21 U< if 1 else 2 then ; -1 0 t21 0 -1 t21 .S depth drops   \ expect: Stack: 2 1
: t22 0 begin 1 + dup 5 >= until ; t22 .            \ expect: 5
: t23 0 begin dup 5 < while 1 + repeat ; t23 .      \ expect: 5
: t24 0 5 0 do i j + loop ;                          \ (j beyond the loops)
t24                                                  \ expect error: 81
10 array data
variable spare
dynamic array tmp
: grab 8 alloc tmp ; : release free tmp ;
grab 0 tmp drop
20 array moved
: fill-moved 20 0 do i i * i moved ! loop ; fill-moved
: churn release dust grab ;
0 moved : t25 0 20 0 do i 10 = if churn then i moved @ + loop ; t25 swap 0 moved = .S depth drops    \ expect: Stack: 2470 0
: t26 0 20 0 do churn i moved @ + loop ; t26 .       \ expect: 2470
: t27 0 5 0 do [[ 31 C9 ]] i + loop ; t27 .          \ expect: 10
: t28 0 3 0 do 4 0 do i j * + dup 1 and if 1 + then loop loop ; t28 .    \ expect: 20
: t29 swap 1 + swap ; 1 2 t29 .S depth drops        \ expect: Stack: 2 2
: t30 dup 1 and if 1 else 0 then ; 3 t30 .S depth drops    \ expect: Stack: 3 1
: t31 dup 3 < if 1 else 0 then ; 2 t31 .S depth drops      \ expect: Stack: 2 1
-1 ?iarithoverflow ! : t32 swap 1 + swap ; 0 ?iarithoverflow !
2147483647 5 t32                                    \ expect error: 6
