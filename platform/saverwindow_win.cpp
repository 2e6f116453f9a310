// SPDX-License-Identifier: MIT
// The screen-saver-running flag and the saver window's marks on Windows.
#include "saverwindow.h"
#include "nativewindow.h"
#include "winhandles.h"

namespace Platform {

namespace {

// This process's saver windows.
int s_iSaverWindows = 0;
// Held while this process has saver windows. Kernel objects live as long as
// any process holds a handle, crashed processes' handles included, so its
// name still opening after ours is closed means another saver runs.
HANDLE s_hSaverMarker = nullptr;
const wchar_t kSaverMarkerName[] = L"Local\\Lumivane saver running";
// Held by every saver process that found the running flag set by someone
// else (another program or the system) when the first of the savers began:
// the flag is theirs, and no saver clears it.
HANDLE s_hForeignFlagMarker = nullptr;
const wchar_t kForeignFlagMarkerName[] = L"Local\\Lumivane saver flag set before";
// In the session's global atom table while the flag is one that a saver of
// ours set. Atoms outlive the process that added them, unlike the markers:
// a saver killed with the flag set leaves this behind, so the next saver
// takes the flag it finds set for ours, not someone else's, and clears it
// when it ends.
const wchar_t kOwnFlagAtomName[] = L"Lumivane saver set the running flag";
// Bounds the removal of an atom added more than once.
const int kMaxAtomReferences = 1000;

bool eventExists(const wchar_t *name)
{
    const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name);
    if (!event)
        return false;
    CloseHandle(event);
    return true;
}

bool systemSaverFlag()
{
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

bool ownFlagNoted()
{
    return GlobalFindAtomW(kOwnFlagAtomName) != 0;
}

void noteOwnFlag()
{
    if (!ownFlagNoted())
        GlobalAddAtomW(kOwnFlagAtomName);
}

void forgetOwnFlag()
{
    for (int i = 0; i < kMaxAtomReferences; ++i) {
        const ATOM atom = GlobalFindAtomW(kOwnFlagAtomName);
        if (!atom || GlobalDeleteAtom(atom) != 0)
            return;
    }
}

// Whether the flag this process is about to set was set by someone else:
// a saver that runs already knows; else the flag tells, unless a saver of
// ours that died set it.
bool flagSetByAnother()
{
    if (eventExists(kSaverMarkerName))
        return eventExists(kForeignFlagMarkerName);
    if (!systemSaverFlag()) {
        // Cleared since by whoever: what a dead saver noted is stale.
        forgetOwnFlag();
        return false;
    }
    return !ownFlagNoted();
}

void closeMarker(HANDLE *marker)
{
    if (*marker) {
        CloseHandle(*marker);
        *marker = nullptr;
    }
}

} // namespace

void setScreenSaverRunning(bool running)
{
    if (running) {
        if (s_iSaverWindows++ == 0) {
            // Asked before this process sets the flag.
            const bool foreign = flagSetByAnother();
            s_hSaverMarker = CreateEventW(nullptr, TRUE, FALSE, kSaverMarkerName);
            if (foreign)
                s_hForeignFlagMarker = CreateEventW(nullptr, TRUE, FALSE, kForeignFlagMarkerName);
            else
                noteOwnFlag();
        }
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
        return;
    }
    if (s_iSaverWindows == 0 || --s_iSaverWindows > 0)
        return;
    const bool foreign = s_hForeignFlagMarker != nullptr;
    closeMarker(&s_hSaverMarker);
    closeMarker(&s_hForeignFlagMarker);
    if (foreign || eventExists(kSaverMarkerName))
        return;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    forgetOwnFlag();
}

bool screenSaverRunning()
{
    return s_iSaverWindows > 0;
}

void markSaverWindow(WindowHandle window)
{
    // A tool window gets no taskbar button and no Alt+Tab entry.
    if (!windowExists(window))
        return;
    const HWND hwnd = toHwnd(window);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

bool refusedSystemCommand(const char *, void *message)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (!msg || msg->message != WM_SYSCOMMAND)
        return false;
    // The low four bits are the system's own.
    switch (msg->wParam & 0xFFF0) {
    case SC_CLOSE:
    case SC_SCREENSAVE:
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
    // Minimised, the saver would sit off every screen, running, the flag set.
    case SC_MINIMIZE:
        return true;
    default:
        return false;
    }
}

} // namespace Platform
