\ The file words in a session: a file written, measured, read and deleted;
\ every failure is -1 with DOS's code in FileIOStatus, and the session goes
\ on. Handle 5 is the help file's, so files get 6 onwards.
s" NONE.TXT" R/O Open-File FileIOStatus .S 2 drops      \ expect: Stack: -1 2
s" NEW.TXT" W/O Open-File FileIOStatus .S drop          \ expect: Stack: 6 2
dup s" hello world" 11 Write-File .                     \ expect: 11
dup File-Size over File-Position .S 2 drops             \ expect: Stack: 6 11 11
dup SeekSet 6 Reposition-File .                         \ expect: 6
dup SeekCur -2 Reposition-File .                        \ expect: 4
dup SeekEnd -1 Reposition-File .                        \ expect: 10
dup 'D Emit-File over File-Size .S 2 drops              \ expect: Stack: 6 1 11
dup SeekSet 5 Reposition-File drop dup s" " 0 Write-File .  \ expect: 0
dup File-Size .                                         \ expect: 5
Close-File FileIOStatus .                               \ expect: 0
s" new.txt" R/O Open-File FileIOStatus .S drop          \ expect: Stack: 6 1
dup s" 0123456789" 10 Read-File .                       \ expect: 5
dup s" 0123456789" 10 Read-File .                       \ expect: 0
dup s" x" 80 Read-Line over ?eof .S 2 drops             \ expect: Stack: 6 0 255
dup W/O 3 Write-File FileIOStatus .S 2 drops            \ expect: Stack: 6 -1 5
Close-File s" NEW.TXT" ?FileExist FileIOStatus .S 2 drops  \ expect: Stack: 1 0
s" NEW.TXT" Delete-File FileIOStatus .                  \ expect: 0
s" NEW.TXT" ?FileExist FileIOStatus .S 2 drops          \ expect: Stack: 0 2
s" NODIR/NEW.TXT" ?FileExist FileIOStatus .S 2 drops    \ expect: Stack: 0 3
99 Close-File FileIOStatus .                            \ expect: 6
-1 File-Size FileIOStatus .S 2 drops                    \ expect: Stack: -1 6
\ Compiled, with the names compiled into the code.
: make-file s" MADE.TXT" W/O Open-File dup s" abc" 3 Write-File drop Close-File ;
: size-of R/O Open-File dup File-Size swap Close-File ;
make-file s" MADE.TXT" size-of .                        \ expect: 3
\ The checks that raise: the parameter count, the strings, Read-Line's size.
Close-File                                              \ expect error: 97
1234 R/O Open-File                                      \ expect error: 7
s" MADE.TXT" R/O Open-File s" x" 300 Read-Line          \ expect error: 111
\ The error emptied the stack, not the file table: the handle stays open.
s" MADE.TXT" R/O Open-File FileIOStatus .S 2 drops      \ expect: Stack: -1 5
6 Close-File FileIOStatus .                             \ expect: 0
