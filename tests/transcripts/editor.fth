\ The editor's settings after start-up, and load of the main file, which
\ no buffer holds yet.
editor ?UseTab @ .                                                   \ expect: -1
?DirectVideo @ .                                                     \ expect: 0
VideoMode @ .                                                        \ expect: -1
CommentField @ .                                                     \ expect: 63
LinePosAdjust @ .                                                    \ expect: 10
EditKey @ .                                                          \ expect: -1
hex C_NormalText @ . decimal                                         \ expect: 1F
load                                                                 \ expect error: 87
: compiled load ;                                                    \ expect error: 32
