// SPDX-License-Identifier: MIT
#pragma once

#include <linux/capability.h>

// Root ignores permission bits through the capabilities CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH and CAP_FOWNER; while an object of this class lives,
// the calling thread has them no more, so that a read-only folder or file
// really refuses writes.
class PermissionsEnforced
{
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

private:
    __user_cap_header_struct _header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct _saved[2] = {};
};
