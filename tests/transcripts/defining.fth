\ The defining-word construction refuses each misplaced part, and the
\ half-built definition goes with the error.
: d1 build> build>                                \ expect error: 34
: d2 1 build>                                     \ expect error: 37
: d3 does>                                        \ expect error: 38
: d4 build> does> does>                           \ expect error: 35
: d5 build> does> ;                               \ expect error: 41
: d6 build> ;                                     \ expect error: 41
d5                                                \ expect error: 20
build>                                            \ expect error: 26
does>                                             \ expect error: 26
deferred x                                        \ expect error: 124
x                                                 \ expect error: 20
defer                                             \ expect error: 124
struct                                            \ expect error: 124
endstruct                                         \ expect error: 124
.S                                                \ expect: Stack: empty
\ Children: a block each, reached through the record.
: cell build> 1 allot drop does> ;
cell x cell y x y = .                             \ expect: 0
: konst build> 1 allot ! does> @ ;
7 konst seven seven .                             \ expect: 7
: k2 seven seven + ; k2 .                         \ expect: 14
7 constant sept sept .                            \ expect: 7
variable v 5 v ! v @ .                            \ expect: 5
3 iint w w @ .                                    \ expect: 3
-1 ilogical yes yes true? . logical no no false? .  \ expect: -1-1
: n1 v @ sept + ; n1 .                            \ expect: 12
.S                                                \ expect: Stack: empty
\ Arrays with an index check, used from compiled code.
: array build> dup 1 + allot ! does> over 0 < if " Index out of range" "error then
  over over @ < if swap 1 + 4 * + else " Index out of range" "error then ;
5 array a
: fill5 5 0 do i i * i a ! loop ; fill5
: sum5 0 5 0 do i a @ + loop ; sum5 .             \ expect: 30
3 a @ .                                           \ expect: 9
\ A build part without its value: the half-made child goes with the error.
constant nothing                                  \ expect error: 97
nothing                                           \ expect error: 20
.S                                                \ expect: Stack: empty
\ Automatic words: a block while the definition runs.
: t variable v2 5 v2 ! v2 @ ; t .                 \ expect: 5
: t3 3 iint w3 w3 @ ; t3 .                        \ expect: 3
: tk 11 konst kk kk kk + ; tk .                   \ expect: 22
.S                                                \ expect: Stack: empty
\ The allot of the construction in its place.
: d7 build> 1 allot 1 allot                       \ expect error: 36
: d8 build> does> 1 allot                         \ expect error: 35
: d9 1 allot                                      \ expect error: 38
d7                                                \ expect error: 20
\ A build part that fails after its allot: the child goes with its code and
\ its block, the dictionary and the free memory are as they were.
: broken build> 1 allot dup dup - / does> ;
variable m memfree m !
broken b                                          \ expect error: 2
b                                                 \ expect error: 20
memfree m @ - .                                   \ expect: 0
\ An automatic block lives while its definition runs.
: ta variable va 5 va ! memfree ; memfree m ! ta m @ - . memfree m @ - .   \ expect: -40
\ A build part runs from the defining word's call and ends in rt_does>: a
\ local frame or an exit there is refused, and so is a build part reached
\ from anywhere but a defining word's call (execute inside a definition).
: df build> 1loc 1 allot ! does> @ ;              \ expect error: 41
: dx build> 1 allot ! exit does> @ ;              \ expect error: 41
: konst build> 1 allot ! does> @ ;
: through 7 ' konst execute 1 drop ;
through                                           \ expect error: 41
through                                           \ expect error: 41
5 konst five five .                               \ expect: 5
