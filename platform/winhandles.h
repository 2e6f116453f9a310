// SPDX-License-Identifier: MIT
#pragma once

// Small helpers of the Windows layer's files: window handles as the
// platform header passes them, and functions that older Windows lacks.

#include "nativewindow.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Platform {

inline HWND toHwnd(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

inline WindowHandle handleOf(HWND window)
{
    return reinterpret_cast<WindowHandle>(window);
}

// A function of user32.dll that older Windows versions lack, or null.
template<typename Function>
inline Function user32Function(const char *name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through void (*)(), the one function type any other converts from
    // without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

} // namespace Platform
