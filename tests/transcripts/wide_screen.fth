\ The 132-column text mode (BIOS mode 0x23) through SetVideoMode: the
\ geometry the screen words read, with each font, and the way back.
screen
0x23 SetVideoMode GetVideoMode . 32 emit #cols . 32 emit #rows . 32 emit #pages .   \ expect: 35 132 25 4
0 1 gotoXY 131 1 90 !xychar 131 1 @xychar emit   \ expect: Z
loadcharset_8x14 #cols . 32 emit #rows . 32 emit #pages .   \ expect: 132 28 4
loadcharset_8x8 #cols . 32 emit #rows . 32 emit #pages .    \ expect: 132 50 2
loadcharset_8x16 #rows . 32 emit #pages .                   \ expect: 25 4
3 SetVideoMode #cols . 32 emit #pages .                     \ expect: 80 8
