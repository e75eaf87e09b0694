\ The graphics words as a session: the errors before a mode is set, the
\ parameter checks, the region words' limits and the return to text mode.
graphics
NOTFILLED . 32 emit FILLED .                         \ expect: 0 -1
10 10 4 SetPixel                                     \ expect error: 118
graphics 0 clear                                     \ expect error: 118
graphics 0 0 GetPixel                                \ expect error: 118
graphics 0 0 9 9 1 line                              \ expect error: 118
graphics 0 0 5 5 2 FILLED box                        \ expect error: 118
graphics 1 1 5 5 2 NOTFILLED box .S                  \ expect: Stack: empty
graphics SetPixel                                    \ expect error: 97
graphics 1 2 3 4 line                                \ expect error: 97
graphics 1 2 3 4 5 box                               \ expect error: 97
graphics 800x600x16                                  \ expect error: 97
graphics 640x480x16 #gcols . 32 emit #grows . 32 emit #gcolors .   \ expect: 640 480 16
0 10 VideoRegion r                                   \ expect error: 119
graphics 641 1 VideoRegion r                         \ expect error: 119
graphics 1 481 VideoRegion r                         \ expect error: 119
graphics -5 3 VideoRegion r                          \ expect error: 119
graphics 640 400 VideoRegion whole whole @ . 32 emit whole 20 + @ .   \ expect: 40 128000
10 3 VideoRegion r r @ . 32 emit r 4 + @ . 32 emit r 8 + @ .          \ expect: 40 10 3
0 0 1234 GetVideo                                    \ expect error: 7
graphics 0 0 r 200 + PutVideo                        \ expect error: 7
graphics 0 0 r GetVideo 0 0 r PutVideo 5 5 9 SetPixel 5 5 GetPixel .   \ expect: 9
320x200x256 0 0 r GetVideo                           \ expect error: 124
graphics 0 0 r PutVideo                              \ expect error: 124
graphics 10 10 200 SetPixel 10 10 GetPixel .         \ expect: 200
0x6A 800x600x16 #gcols . 32 emit #grows .            \ expect: 800 600
: picture 640x480x16 4 clear 0 0 639 479 15 line 320 240 GetPixel ; picture .   \ expect: 15
\ The window at 0xA0000 is the adapter's memory: a store goes through the
\ data path to every plane the map mask enables, a fetch reads read map's.
640x480x16 0xFF 0xA0000 (C!) 0 0 GetPixel . 32 emit 7 0 GetPixel .   \ expect: 15 15
0xFF 0xA0001 (C!) portio 0x0402 0x3C4 wout 0 0xA0001 (C!) 0x0F02 0x3C4 wout graphics 8 0 GetPixel .   \ expect: 11
portio 0x0204 0x3CE wout 0xA0001 [C@] . 32 emit 0x0004 0x3CE wout 0xA0001 [C@] .   \ expect: 0 255
screen 3 SetVideoMode GetVideoMode .                 \ expect: 3
0xA0000 [C@] .                                       \ expect: 255
\ A region larger than the memory left: error 43, and the session goes on.
graphics 640x480x16 : filler build> ballot drop does> ; memfree 4000 - filler f
640 480 VideoRegion toolarge                         \ expect error: 43
graphics 250 250 sprite toolarge                     \ expect error: 43
graphics 10 3 VideoRegion small 0 0 small GetVideo small 4 + @ .   \ expect: 10
\ Block moves reach the window as the processor's string instructions do:
\ into it and out of it (read map 0).
640x480x16 variable cells 0x0F0F0F0F cells ! 0xA0000 cells 4 (bmove) 0 0 GetPixel . 4 0 GetPixel .   \ expect: 015
0 cells ! cells 0xA0000 4 bmove cells @ .            \ expect: 252645135
\ A file written from the window and read back into it: the bytes go
\ through the data path as the processor's accesses do.
640x480x16 0x0F 0xA0000 (C!) s" SHOT.BIN" W/O Open-File dup 0xA0000 100 Write-File . Close-File   \ expect: 100
0 0xA0000 (C!) s" SHOT.BIN" R/O Open-File dup 0xA0000 100 Read-File . Close-File 0xA0000 [C@] .   \ expect: 10015
