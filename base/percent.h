// base/percent.h: percent-decoding of URI and link text ("%41" is "A").
#pragma once
#include <string>
#include <string_view>

namespace base {

// Replaces every "%" followed by two hexadecimal digits by the byte they name; anything
// else stays as it is. With `stop_at_nul`, a decoded zero byte ends the text there.
std::string percent_decode(std::string_view text, bool stop_at_nul = false);

}  // namespace base
