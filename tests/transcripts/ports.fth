\ The port words over the hosted PC's ports, and the declared serial words.
portio
0x378 cin . 32 emit 0x378 win . 32 emit 0x378 in .    \ expect: 255 65535 -1
0x0F02 0x3C4 wout 0x3C5 cin .                        \ expect: 15
\ The port is the low 16 bits of the cell.
0x0402 0x103C4 wout 0x3C5 cin . 32 emit 0x3C4 win .   \ expect: 4 1026
0x3C4 0x3C4 cout 0x103C5 cin .                       \ expect: 2
0x0F02 0x3C4 out 0x3C4 in 0xFFFF and .               \ expect: 3842
: readback 0x3C4 cout 0x3C5 cin ; 2 readback .       \ expect: 15
cin                                                  \ expect error: 97
5 out                                                \ expect error: 97
5 wout                                               \ expect error: 97
5 cout                                               \ expect error: 97
serial
ODDPARITY . 32 emit EVENPARITY . 32 emit NONEPARITY .   \ expect: 1 2 0
1 2 3 4 5 SerialOpen                                 \ expect error: 97
1 2 3 4 5 6 SerialOpen                               \ expect error: 124
1 SerialPackets?                                     \ expect error: 97
1 2 SerialPackets?                                   \ expect error: 124
1 2 SerialRead                                       \ expect error: 97
1 2 3 SerialWrite                                    \ expect error: 124
SerialIn                                             \ expect error: 97
7 SerialAbort                                        \ expect error: 124
: stop SerialAbort ;                                 \ expect error: 32
: opener 1 2 3 4 5 6 SerialOpen ; opener             \ expect error: 124
