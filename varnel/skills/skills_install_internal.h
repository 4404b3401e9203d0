// varnel/skills/skills_install_internal.h: the installer's seam for tests: a procedure called
// for each skill between moving its old folder into the backup and renaming the new one into
// place, so that a test can make that rename fail.
#pragma once
#include <string_view>

namespace varnel {

extern void (*skills_install_before_rename)(std::string_view skill);

}  // namespace varnel
