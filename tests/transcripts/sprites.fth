\ Sprites as a session: defining, rendering and drawing, and every error
\ the words raise.
graphics
2 2 sprite early                                     \ expect error: 118
graphics 640x480x16 0 2 sprite s                     \ expect error: 119
graphics 251 1 sprite s                              \ expect error: 119
graphics 2 -1 sprite s                               \ expect error: 119
graphics 2 2 sprite sp sp @ 0x53707254 = .           \ expect: -1
sp 41 + @ . 32 emit sp 45 + @ .                      \ expect: 53 112
'. 0 sp >color_sprite 'X 14 sp >color_sprite
0 " .X" sp >sprite 1 " X." sp >sprite
0 0 sp draw_sprite                                   \ expect error: 123
graphics 2 " .X" sp >sprite                          \ expect error: 119
graphics -1 " .X" sp >sprite                         \ expect error: 119
graphics 0 " .X." sp >sprite                         \ expect error: 120
graphics 0 " .Y" sp >sprite                          \ expect error: 121
graphics 0 sp 4 + sp >sprite                         \ expect error: 107
graphics 0 12345 sp >sprite                          \ expect error: 7
graphics 0 0 1234 draw_sprite                        \ expect error: 7
graphics variable v 0 0 v draw_sprite                \ expect error: 122
graphics v init_sprite                               \ expect error: 122
graphics 1 2 v >color_sprite                         \ expect error: 122
graphics sp init_sprite sp 4 + C@ .                  \ expect: 255
100 50 sp draw_sprite 100 50 GetPixel . 101 50 GetPixel . 100 51 GetPixel . 101 51 GetPixel .   \ expect: 014140
\ Drawn twice in XOR, the sprite vanishes (within one line: the text that
\ follows a line is drawn on the screen and may scroll it).
9 clear gmode_xor 100 50 sp draw_sprite 100 50 sp draw_sprite gmode_copy 100 50 GetPixel . 101 50 GetPixel .   \ expect: 99
\ A row with an undeclared character leaves the row as it was.
0 " XX" sp >sprite 0 " Y." sp >sprite                 \ expect error: 121
graphics gmode_copy sp init_sprite 0 0 sp draw_sprite 0 0 GetPixel . 1 0 GetPixel .   \ expect: 1414
\ Sixteen defining characters, and no seventeenth.
1 1 sprite many
: fill16 16 0 do i 65 + i many >color_sprite loop ; fill16
'Z 3 many >color_sprite                              \ expect error: 119
graphics 0 " P" many >sprite many init_sprite 5 5 many draw_sprite 5 5 GetPixel .   \ expect: 15
SetPixel draw_sprite                                 \ expect error: 97
graphics init_sprite                                 \ expect error: 97
graphics 1 2 >sprite                                 \ expect error: 97
graphics 320x200x256 1 1 sprite s                    \ expect error: 124
graphics 640x480x16 250 250 sprite big
: filler build> ballot drop does> ; memfree 20000 - filler f
big init_sprite                                      \ expect error: 43
\ The flag is set before the room is looked for: the sprite then draws its
\ image as created, a blank one.
graphics 300 300 9 SetPixel 300 300 big draw_sprite 300 300 GetPixel .   \ expect: 0
\ A record whose image size was changed by hand is no sprite's: its scratch
\ image would land on the data in use.
graphics 4 4 sprite forged variable canary 12345 canary ! 0 forged 45 + ! forged init_sprite   \ expect error: 7
canary @ .                                           \ expect: 12345
