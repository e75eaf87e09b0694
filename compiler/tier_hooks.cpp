#include "compiler/tier_hooks.h"

namespace kalvo::tier {

Hooks hooks;

}  // namespace kalvo::tier
