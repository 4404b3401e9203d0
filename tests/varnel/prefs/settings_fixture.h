// tests/varnel/prefs/settings_fixture.h: the one full settings record of the settings tests.
#pragma once
#include "varnel/prefs/settings_file.h"

namespace settings_fixture {

// Every key away from its zero value, in the form the program writes it back after reading it:
// without the older single root (`discovery_root`) and without a goal.
varnel::Session_Settings full();

}  // namespace settings_fixture
