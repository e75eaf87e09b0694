\ Strings in a session: the three defining words and their children, the
\ literals with their escapes and their errors, and the words that store
\ into fixed and dynamic strings at the edges of their room.
: p . space ;                                   \ a number and a blank
10 fstring f                                    \ expect:
f $len p f $mlen p f ?String ?FixedString f = p \ expect: 0 10 -1
" 123456789" f $! f type space f $len p              \ expect: 123456789 9
" 1234567890" f $!                              \ expect error: 111
f type space f $len p                                 \ expect: 123456789 9
f ?DynamicString                                \ expect error: 109
\ A dynamic string of maximum 4 and step 8 takes ten characters in a block
\ of 32 bytes (maximum 15), and its word returns the new body.
4 8 dstring d
d $mlen p " 0123456789" d $! d $len p d $mlen p d type   \ expect: 4 10 15 0123456789
d ?DynamicString ?String $len p                 \ expect: 10
d ?FixedString                                  \ expect error: 108
\ Two literals of one interpreted line share the scratch string.
" one" " two" $== p                             \ expect: -1
" one" " two" = p                               \ expect: -1
" one" type " two" type                         \ expect: onetwo
\ Escapes: a doubled backslash, two hexadecimal digits; nothing else.
" \41\\\4a\4A" type                             \ expect: A\JJ
." x\21y" cr                                    \ expect: x!y
."  two blanks"                                 \ expect: two blanks
" \4G"                                          \ expect error: 110
" \4"                                           \ expect error: 110
" \q"                                           \ expect error: 110
" a\"                                           \ expect error: 110
." \x41"                                        \ expect error: 110
" no end                                        \ expect error: 58
." no end                                       \ expect error: 58
: nq " no end ;                                 \ expect error: 58
nq                                              \ expect error: 20
\ Compiled literals live in the code, with a header of their own.
: greeting " hello" ;
greeting $len p greeting $mlen p greeting type  \ expect: 5 5 hello
: shout ." HI\21" ;
shout                                           \ expect: HI!
greeting greeting = p                           \ expect: -1
10 fstring g " hello" g $! g greeting $== p     \ expect: -1
dust greeting type shout                        \ expect: helloHI!
\ A compiled literal is a fixed string: a shorter text stored into it does
\ not move where its code goes on.
: named " default" ;
" bob" named $! named type space named $len p named $mlen p  \ expect: bob 3 7
\ $find, $convnb, $month, the case words.
20 fstring lo " lo" lo $!
lo greeting $find p greeting = p                \ expect: 3 -1
" xyz" greeting $find p drop                    \ expect: -1
null$ greeting $find p drop                     \ expect: 0
greeting null$ $find p drop                     \ expect: -1
" 12ab" 0 $convnb p p                           \ expect: 12 2
" -7" 0 $convnb p p                             \ expect: -7 2
" x1" 0 $convnb .S drop                         \ expect: Stack: -1
" x1" 1 $convnb p p                             \ expect: 1 2
hex " 7fFz" 0 $convnb p p decimal               \ expect: 7FF 3
" 99999999999" 0 $convnb                        \ expect error: 105
0 $month type 11 $month type                    \ expect: JanDec
12 $month                                       \ expect error: 7
-1 $month                                       \ expect error: 7
0x82 charuppercase p 0x9B charuppercase p       \ expect: 69 155
" h\82llo" f $! f $uppercase f type f $lowercase f type  \ expect: HELLOhello
\ $== compares the lengths, then the characters.
greeting g $== p lo g $== p                     \ expect: -1 0
g $len 3 - g 16 - ! g greeting $== p g $len p   \ expect: 0 2
\ A constant string is a copy of a NUL-terminated text.
" Hello" cstring hi hi type space hi $len p hi $mlen p \ expect: Hello 5 5
hi ?FixedString drop " Hell" hi $! hi type      \ expect: Hell
" Hello" hi $!                                  \ expect error: 111
\ Appending, and appending to oneself.
" abc" f $! " de" f $add f = p f type           \ expect: -1 abcde
f " fgh" add$ drop f type                       \ expect: abcdefgh
f f $add                                        \ expect error: 111
f type                                          \ expect: abcdefgh
d d $add drop d type space d $len p d $mlen p         \ expect: 01234567890123456789 20 23
\ $replace stays within the destination's text.
" XY" f 6 $replace f type                       \ expect: abcdefXY
" XY" f 7 $replace                              \ expect error: 111
" XY" f -1 $replace                             \ expect error: 111
f type                                          \ expect: abcdefXY
\ The copy words take up to the maximum itself.
greeting 1 'l f $CopyToChar f type              \ expect: e
greeting 0 0 f $CopyToChar f type               \ expect: hello
greeting 2 99 f $CopyChars f type               \ expect: llo
greeting 5 3 f $CopyChars f $len p              \ expect: 0
greeting 6 3 f $CopyChars                       \ expect error: 112
greeting -1 'l f $CopyToChar                    \ expect error: 112
" 0123456789" 0 10 f $CopyChars f type space f $len p \ expect: 0123456789 10
\ Comparisons, searches, copies into the scratch string, shrinking.
lo greeting $< p greeting lo $< p greeting greeting $<= p \ expect: 0 -1 -1
lo greeting $> p greeting lo $>= p null$ lo $< p  \ expect: -1 0 -1
'l greeting 0 $searchchr p 'l greeting 3 $searchchr p 'z greeting 0 $searchchr p  \ expect: 2 3 -1
lo greeting 0 $searchstr p lo greeting 4 $searchstr p  \ expect: 3 -1
greeting 6 $searchstr                           \ expect error: 97
lo greeting 6 $searchstr                        \ expect error: 112
greeting $copy dup type space $mlen p               \ expect: hello 255
" ab" d $! d $shrink d = p d type space d $mlen p     \ expect: -1 ab 7
f $shrink                                       \ expect error: 109
\ The parameter counts and the headers.
$len                                            \ expect error: 97
0 $len                                          \ expect error: 7
greeting 1 + $len                               \ expect error: 107
greeting g $!                                   \ expect: 
3 $!                                            \ expect error: 97
\ A dynamic string cannot be automatic nor a dynamic variable.
: auto-d 10 4 dstring s ;                       \ expect error: 113
dynamic 10 4 dstring dd                         \ expect error: 114
auto-d                                          \ expect error: 20
7 fstring nd nd $mlen p nd ?String drop         \ expect: 7
: auto-f 10 fstring s " auto" s $! s type space s $mlen p ;
auto-f                                          \ expect: auto 10
0 4 dstring zd " x" zd $! zd type space zd $mlen p    \ expect: x 3
10 0 dstring bad                                \ expect error: 109
10 65536 dstring bad                            \ expect error: 109
-1 fstring bad                                  \ expect error: 111
4194305 fstring bad                             \ expect error: 111
\ A destination that a word refuses is left as it was.
" keep" f $! " keep" g $!
" 0123456789" f $! f type                       \ expect error: 111
f type space f $len p                                 \ expect: keep 4
" 012345" f $add f type                         \ expect error: 111
f type space f $len p                                 \ expect: keep 4
f " 012345" add$                                \ expect error: 111
" XYZ" f 2 $replace                             \ expect error: 111
" 0123456789A" 0 11 f $CopyChars                \ expect error: 111
" 0123456789A" 0 0 f $CopyToChar                \ expect error: 111
greeting 6 0 f $CopyToChar                      \ expect error: 112
f type space f $len p f $mlen p                       \ expect: keep 4 10
f 11 $input                                     \ expect error: 111
f -1 $input                                     \ expect error: 111
f type space f $len p                                 \ expect: keep 4
\ A dynamic string that cannot grow stays where it was: 100000 characters
\ do not fit beside a second copy of themselves in 200 KB.
100000 fstring big big 99999 65 fill 99999 big 16 - ! 0 big 99999 + C!
big $len p big C@ p                             \ expect: 99999 65
" keep" d $! d $len p d $mlen p                 \ expect: 4 7
big d $!                                        \ expect error: 43
d type space d $len p d $mlen p d ?DynamicString drop \ expect: keep 4 7
big d $add                                      \ expect error: 43
d type space d $len p                                 \ expect: keep 4
\ The end of a loaded file ends an open literal too.
s" OPEN.FTH" W/O Open-File dup s" 1 2 \22 no end" dup $len Write-File p Close-File  \ expect: 12
s" OPEN.FTH" "load                              \ expect error: 58
.S                                              \ expect: Stack: empty
\ The scratch string: each of its users leaves a sound string there.
" x" constant scratch
: exists s" SOME.TXT" ?FileExist ;
exists drop scratch type space scratch $len p scratch $mlen p   \ expect: SOME.TXT 8 255
3 $month drop scratch type space scratch $len p \ expect: Apr 3
greeting $copy drop scratch type                \ expect: hello
