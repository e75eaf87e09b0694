#include "kernel/system_vars.h"

namespace kalvo {

SystemVars sys;

}  // namespace kalvo
