\ Automatic words: a block from the site to the end of the definition, on
\ every way out; the names known only inside their definition.
variable m
: t variable v 5 v ! v @ ; memfree m ! t . memfree m @ - .          \ expect: 50
: t3 3 iint w w @ ; t3 .                                             \ expect: 3
: tx 1 variable v 8 v ! if v @ exit then 0 ; memfree m ! tx . memfree m @ - .   \ expect: 80
: t2 variable v 1 v ! v @ variable v 2 v ! v @ v @ + + ; t2 .        \ expect: 5
: tl 0 3 0 do variable v i v ! v @ + loop ; tl .                     \ expect: 3
: lt 1loc 3 !0 variable v @0 v ! v @ @0 + ; lt .                      \ expect: 6
: konst build> 1 allot ! does> @ ;
: tk 11 konst kk kk kk + ; tk .                                      \ expect: 22
: outside v ;                                                        \ expect error: 20
\ An error gives the blocks back; a site that runs again later allots a
\ new block and leaves the others alone.
: te variable v 7 v ! dup dup - / ;
5 te                                                                 \ expect error: 2
variable other 42 other !
5 te                                                                 \ expect error: 2
other @ .                                                            \ expect: 42
: half variable hv nosuch                                            \ expect error: 20
: later hv ;                                                         \ expect error: 20
.S                                                                   \ expect: Stack: empty
