\ The data words in a session, on a built-in variable that no built-in word
\ reads: fill, bmove in both directions, their checks; the salvage count
\ and dust with nothing to reclaim; dynamic's checks.
DustThreshold @ .                   \ expect: -1
DustThreshold 4 0 fill DustThreshold @ .    \ expect: 0
DustThreshold 4 65 fill DustThreshold C@ .  \ expect: 65
DustThreshold 2 1 fill DustThreshold 1 + DustThreshold 3 bmove
DustThreshold @ hex . decimal       \ expect: 41010101
DustThreshold DustThreshold 1 + 3 cmove DustThreshold @ hex . decimal   \ expect: 41410101
0 4 0 fill                          \ expect error: 7
0 DustThreshold 4 bmove             \ expect error: 7
DustThreshold 4 255 fill DustThreshold @ .  \ expect: -1
DataSalvage .                       \ expect: 0
memfree dust memfree - .            \ expect: 0
dynamic dynamic                     \ expect error: 45
alloc                               \ expect error: 26
