// rt_FreeAutolVar, the end of a definition with automatic words: after its
// call come the count of the definition's sites and, for each, the offset
// from that dword to the site's record cache. Every cache that holds a
// record gives its block back and is set to "no block" again; the call
// returns past the table.
#pragma once

namespace kalvo {

void word_rt_free_autol_var();

}  // namespace kalvo
