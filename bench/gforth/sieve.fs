\ The byte sieve of Eratosthenes over 8190 flags (odd numbers 3 .. 16383),
\ run 5000 times; the count of primes it finds.
create flags 8190 allot
: sieve ( -- count ) flags 8190 1 fill 0 8190 0 do flags i + c@ if i dup + 3 + dup i + begin dup 8190 < while 0 over flags + c! over + repeat 2drop 1 + then loop ;
: sieves ( -- count ) 0 5000 0 do drop sieve loop ;
sieves . cr bye
