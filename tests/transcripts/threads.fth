\ Cooperative threads: the slots, the round, the parameters a thread gets,
\ its end, and what a line, an error and quit leave behind.
NbThreads . ActiveThread . MaxNbThreads .                            \ expect: 1032
: a 3 times 65 emit Yield endtimes ;
: b 3 times 66 emit Yield endtimes ;
: c 3 times 67 emit Yield endtimes ;
: abc 0 NewThread a . 0 NewThread b . 0 NewThread c . 4 times Yield endtimes NbThreads . ;
abc                                                                  \ expect: 123ABCABCABC1
\ Thread 0 takes its turn too, and the round goes on from the slot after
\ the running one.
: zero 3 times 48 emit Yield endtimes ;
: round 0 NewThread a drop 0 NewThread b drop zero Yield Yield ;
round                                                                \ expect: 0AB0AB0AB
\ The new thread finds copies of the parameters; the creator keeps them
\ and gets the slot number above them.
: show ActiveThread . depth . . . ;
: params 10 20 2 NewThread show . . . Yield ;
params                                                               \ expect: 12010122010
: bare ActiveThread . depth . ;
: none 0 NewThread bare Yield . ;
none                                                                 \ expect: 101
\ Thirty-two live threads: the next start gives -1 in n's place.
: spin begin Yield again ;
: fill31 31 times 0 NewThread spin drop endtimes ;
: full fill31 7 0 NewThread spin . . NbThreads . ;
full                                                                 \ expect: -1732
\ A freed low slot is taken first.
: reuse fill31 3 KillThread 9 KillThread 0 NewThread spin . 0 NewThread spin . NbThreads . ;
reuse                                                                \ expect: 3932
\ EndThread and KillThread, from inside the thread and from outside it;
\ in thread 0, and for slots that hold no thread, they do nothing.
: ender 1 . EndThread 2 . ;
: self ActiveThread KillThread 3 . ;
: ends 0 NewThread ender drop 0 NewThread self drop NbThreads . Yield NbThreads . ;
ends                                                                 \ expect: 311
: others 0 NewThread spin 0 NewThread spin swap KillThread Yield NbThreads . KillThread NbThreads . ;
others                                                               \ expect: 21
: quiet 0 KillThread 31 KillThread 32 KillThread -1 KillThread EndThread NbThreads . 42 . ;
quiet                                                                \ expect: 142
\ A word that simply returns ends its thread.
: brief ;
: returns 0 NewThread brief drop NbThreads . Yield NbThreads . ;
returns                                                              \ expect: 21
\ Each thread has its own loops, case values, second stack and locals.
: loops 3 0 do i . Yield loop ;
: cases 2 case 2 of Yield 22 . endof endcase ;
: seconds 7 >r Yield r> . ;
: locs 2loc 5 !0 6 !1 Yield @0 . @1 . ;
: own 0 NewThread loops drop 0 NewThread cases drop 0 NewThread seconds drop 0 NewThread locs drop
  2loc 1 !0 2 !1 5 times Yield endtimes @0 . @1 . ;
own                                                                  \ expect: 0122756212
\ Threads started by a line stop when the next line is read.
: later 0 NewThread a drop ;
later NbThreads .                                                    \ expect: 2
NbThreads . Yield                                                    \ expect: 1
\ An error in a thread leaves thread 0 alone, its stack emptied.
variable zero
: divides 1 2 zero @ / ;
: fails 0 NewThread spin drop 0 NewThread divides drop 5 6 Yield ;
fails                                                                \ expect error: 2
NbThreads . ActiveThread . depth .                                   \ expect: 100
\ quit run by another thread: thread 0 goes on with that thread's stack.
: leaves 11 22 quit ;
: handover 0 NewThread leaves drop 99 Yield 98 ;
handover .S
.S                                                                   \ expect: Stack: 11 22
drop drop
\ A thread's automatic data goes when it ends or is killed.
variable m
: holder variable v 5 v ! begin Yield again ;
: killed 0 NewThread holder Yield KillThread ;
memfree m ! killed memfree m @ - .                                   \ expect: 0
\ What the words refuse.
NewThread spin                                                       \ expect error: 26
: unknown NewThread nosuch ;                                         \ expect error: 91
: nocount NewThread spin ; nocount                                   \ expect error: 97
: short 1 3 NewThread spin ; short                                   \ expect error: 97
KillThread                                                           \ expect error: 97
\ Two threads in one definition with an automatic word: the site is the
\ later thread's, and the earlier thread's access is refused rather than
\ given the other thread's block.
: shared variable v ActiveThread v ! Yield v @ . ;
: both 0 NewThread shared drop 0 NewThread shared drop Yield Yield ;
both                                                                 \ expect error: 7
\ A thread that runs past its own stacks: the error of its stack, and the
\ session goes on in thread 0.
: pushes 20 times 1 endtimes ;
: floods 0 NewThread pushes drop 5 Yield ;
floods                                                               \ expect error: 98
: empties 0 NewThread drop Yield ;
empties                                                              \ expect error: 97
: unrolls r> drop ;
: seconds-short 0 NewThread unrolls drop Yield ;
seconds-short                                                        \ expect error: 99
variable xt
: deep xt @ execute 1 drop ;
' deep xt !
: sinks 0 NewThread deep drop Yield ;
sinks                                                                \ expect error: 14
NbThreads . ActiveThread . depth .                                   \ expect: 100
