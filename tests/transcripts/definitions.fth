\ Colon definitions as a session types them: words built on words, a
\ definition over several lines, redefinition, literals and execution
\ tokens.
: sq dup * ;
5 sq .                              \ expect: 25
: cube dup sq * ;
3 cube .                            \ expect: 27
: sum-to ( n -- sum ) 0 swap 1 + 0 do i + loop ;
10 sum-to .                         \ expect: 55
: multi
  1 2 +
  4 * ;
multi .                             \ expect: 12
: quad sq sq ; 2 quad .             \ expect: 16
\ The newest definition of a name is the one found.
: five 5 ; : five 6 ; five .        \ expect: 6
' sq 7 swap execute .               \ expect: 49
: t [ 2 3 + ] literal ; t .         \ expect: 5
: w WordSize ; w .                  \ expect: 4
( a comment ) 4 .                   \ expect: 4
