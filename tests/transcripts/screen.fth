\ The text screen as a session: positions, fields, the values of the
\ geometry, and what the words say to bad arguments.
screen
5 3 gotoXY whereXY swap . 32 emit .    \ expect: 5 3
124 emit 5 s" abc" -type 124 emit      \ expect: |  abc|
124 emit 5 s" abc" type- 124 emit      \ expect: |abc  |
124 emit 2 s" abc" -type 124 emit      \ expect: |abc|
124 emit -4 spaces 124 emit            \ expect: ||
#rows . 32 emit #cols . 32 emit #pages .   \ expect: 25 80 8
Blue Yellow BackForeGround .           \ expect: 30
130 charuppercase . 155 charuppercase .    \ expect: 69155
1 2 !xychar                            \ expect error: 97
1 2 3 !xyachar                         \ expect error: 97
gotoXY                                 \ expect error: 97
5 !string                              \ expect error: 7
s" abc" 4 + !string                    \ expect error: 107
0x1E s" abc" 4 + !astring              \ expect error: 107
0 0 s" abc" 4 + !xylstring             \ expect error: 107
0 0 s" abc" 1 + !xystring 32 emit whereX .   \ expect: bc 3
3 cursor GetVideoMode .                \ expect: 3
loadcharset_8x8 #rows . 32 emit #pages .   \ expect: 50 4
loadcharset_8x14 #rows . 32 emit #pages .  \ expect: 28 7
loadcharset_8x16 #rows . 32 emit #pages .  \ expect: 25 8
