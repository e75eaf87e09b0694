\ Recursive Fibonacci whose recursive calls go through an execution token
\ kept on the return stack, as the KALVO program does.
: fibx ( n xt -- fib[n] ) over 2 < if drop exit then >r dup 1 - r@ r@ execute swap 2 - r@ r@ execute + r> drop ;
: fib ( n -- fib[n] ) ['] fibx fibx ;
: fibs ( -- n ) 0 300000 0 do 9 fib + loop ;
fibs . cr bye
