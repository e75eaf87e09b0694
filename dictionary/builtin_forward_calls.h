// Calls between built-in words whose target the table lists later: the
// built-in defining words' build parts call rt_allot and rt_does>, which
// come after them. Such a call is written with a zero displacement and
// resolved once the whole image is written; being relative inside the
// image, it stays right when the image is copied to CodeBase.
#pragma once

namespace kalvo {

class SystemAsm;

// E8 rel32 to the named built-in word, resolved by resolve_builtin_calls.
void call_builtin_later(SystemAsm& a, const char* word);
void resolve_builtin_calls();

}  // namespace kalvo
