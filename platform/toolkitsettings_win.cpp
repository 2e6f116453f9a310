// SPDX-License-Identifier: MIT
// On Windows the toolkit keeps its settings in the user's own registry
// hive, which no other user's link can redirect.
#include "toolkitsettings.h"

namespace Platform {

void guardToolkitSettings()
{
}

} // namespace Platform
