/*
 * Emits near calls with a zero displacement, remembers where each one was written, and patches
 * them in one pass once the template code addresses of the built-in words are known.
 */
#include "dictionary/builtin_forward_calls.h"

#include <cstring>

#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

struct ForwardCall {
    uint32_t at;  // load address of the E8
    const char* word;
};

// The built-in defining words' two calls each, with room to spare.
constexpr int forward_calls_max = 32;
ForwardCall forward_calls[forward_calls_max];
int forward_call_count = 0;

constexpr uint8_t near_call = 0xE8;
constexpr uint32_t near_call_size = 5;

}  // namespace

void call_builtin_later(SystemAsm& a, const char* word) {
    if (forward_call_count == forward_calls_max) throw Xbyak::Error(Xbyak::ERR_CODE_IS_TOO_BIG);
    forward_calls[forward_call_count++] = {a.here(), word};
    a.db(near_call);
    a.dd(0);
}

void resolve_builtin_calls() {
    for (int n = 0; n < forward_call_count; ++n) {
        const ForwardCall& c = forward_calls[n];
        uint32_t target = builtin_template_code(builtin_index(c.word));
        // The displacement counts from the byte after the five-byte call: a call at 1000h to a
        // target at 1200h gets 1FBh. Unsigned wrap-around gives the negative displacement that an
        // earlier target needs.
        uint32_t rel = target - (c.at + near_call_size);
        std::memcpy(reinterpret_cast<void*>(uintptr_t(c.at + 1)), &rel, sizeof rel);
    }
    forward_call_count = 0;
}

}  // namespace kalvo
