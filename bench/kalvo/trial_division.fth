\ The number of primes below 1000000 by trial division with odd divisors.
: prime? ( n -- flag ) 3 begin ddup dup * >= while ddup mod 0 = if ddrop 0 exit then 2 + repeat ddrop -1 ;
: primes ( -- count ) 1 1000000 3 do i prime? if 1 + then 2 +loop ;
primes .
(bye)
