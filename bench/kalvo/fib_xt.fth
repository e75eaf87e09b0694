\ Recursive Fibonacci whose recursive calls go through an execution token:
\ the word cannot name itself while it is being defined, so it is handed its
\ own token and keeps it on the second stack (8 cells: fib 9 is as deep as
\ it goes).
: fibx ( n xt -- fib[n] ) over 2 < if drop exit then >r dup 1 - r r execute swap 2 - r r execute + r> drop ;
: fib ( n -- fib[n] ) ' fibx fibx ;
: fibs ( -- n ) 0 300000 0 do 9 fib + loop ;
fibs .
(bye)
