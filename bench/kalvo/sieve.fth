\ The byte sieve of Eratosthenes over 8190 flags (odd numbers 3 .. 16383),
\ run 5000 times; the count of primes it finds.
: barray ( n -- ) build> ballot drop does> ( i -- addr ) + ;
8190 barray flags
: sieve ( -- count ) 0 flags 8190 1 fill 0 8190 0 do i flags C@ if i dup + 3 + dup i + begin dup 8190 < while 0 over flags C! over + repeat ddrop 1 + then loop ;
: sieves ( -- count ) 0 5000 0 do drop sieve loop ;
sieves .
(bye)
