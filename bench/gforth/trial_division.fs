\ The number of primes below 1000000 by trial division with odd divisors.
: prime? ( n -- flag ) 3 begin 2dup dup * >= while 2dup mod 0 = if 2drop 0 exit then 2 + repeat 2drop -1 ;
: primes ( -- count ) 1 1000000 3 do i prime? if 1 + then 2 +loop ;
primes . cr bye
