#include "strings/string_conversions.h"

#include "console/number_conversion.h"
#include "kernel/builtin_variables.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "kernel/scratch_string.h"
#include "strings/string_store.h"

namespace kalvo {

// The digits end at the first character that is no digit of the base, or
// at the NUL. Without a digit (a position outside the text included) the
// result is -1 alone.
void word_string_convert_number() {
    check_params(2);
    int32_t pos = param(0);
    uint32_t s = string_param(1);
    uint32_t base = uint32_t(variable_cell(var_base));
    const char* text = text_of(s);
    const char* p = text + pos;
    bool usable = pos >= 0 && uint32_t(pos) <= header_of(s).length && base >= base_min && base <= base_max;
    bool negative = usable && *p == '-';
    if (negative) ++p;
    const char* first = p;
    if (usable)
        while (*p && digit_value(*p) >= 0 && uint32_t(digit_value(*p)) < base) ++p;
    if (p == first) {
        sys.ForthParamSp += 4;
        param(0) = -1;
        return;
    }
    int32_t value = 0;
    sum_digits(first, p, base, value, text + pos);
    param(1) = int32_t(p - text);
    param(0) = negative ? int32_t(0u - uint32_t(value)) : value;
}

void word_string_month() {
    static const char names[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    check_params(1);
    int32_t n = param(0);
    // The bound check of the table: the processor's bound-range exception.
    if (n < 0 || n > 11) raise_error(err_memory);
    param(0) = int32_t(set_scratch_string(names[n], 3));
}

}  // namespace kalvo
