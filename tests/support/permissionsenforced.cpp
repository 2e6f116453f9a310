// SPDX-License-Identifier: MIT
#include "permissionsenforced.h"

#include <sys/syscall.h>
#include <unistd.h>

// Only the effective set is reduced. The capabilities stay in the permitted set, which is what
// allows the destructor to raise them again.
PermissionsEnforced::PermissionsEnforced()
{
    syscall(SYS_capget, &_header, _saved);
    __user_cap_data_struct reduced[2] = { _saved[0], _saved[1] };
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    syscall(SYS_capset, &_header, reduced);
}

PermissionsEnforced::~PermissionsEnforced()
{
    syscall(SYS_capset, &_header, _saved);
}
