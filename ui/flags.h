// ui/flags.h: the toolkit's sets of enumeration values (element flags, modifier keys,
// scroll axes) are base::Set.
#pragma once
#include "base/flags.h"

namespace ui {

using base::Set;

}  // namespace ui
