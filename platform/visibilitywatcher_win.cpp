// SPDX-License-Identifier: MIT
// Windows side of whether anything of a window can be seen.
#include "visibilitywatcher_win.h"
#include "nativewindow.h"
#include "visibility.h"
#include "winhandles.h"

#include <QCoreApplication>

#include <QTimerEvent>

#include <cstring>
#include <utility>

namespace Platform {

namespace {

// GUID_CONSOLE_DISPLAY_STATE: the power setting that reports the console
// display off (0), on (1) or dimmed (2).
const GUID kConsoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
// Windows tells no child when its host is hidden: shown and minimised
// states are asked for this often, which costs no more than a look into
// the window's own data.
const int kShowPollInterval = 250; // ms

// Whether the window is shown at all. IsWindowVisible is false while the
// window or any of its parents (the preview's host) is hidden; a minimised
// window stays "visible", so its top-level window's state is asked too.
bool shown(HWND window)
{
    return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT));
}

// Whether the window lies on another virtual desktop, or is hidden by the
// desktop window manager in some other way: Windows 8 and later cloak such
// windows instead of hiding them. Looked up: older dwmapi.dll lacks the
// attribute, and without a desktop window manager nothing is cloaked.
bool cloaked(HWND window)
{
    using GetAttribute = HRESULT(WINAPI *)(HWND, DWORD, PVOID, DWORD);
    static const auto getAttribute = [] {
        const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        const FARPROC address = dwm ? GetProcAddress(dwm, "DwmGetWindowAttribute") : nullptr;
        return reinterpret_cast<GetAttribute>(reinterpret_cast<void (*)()>(address));
    }();
    const DWORD kCloaked = 14; // DWMWA_CLOAKED
    DWORD value = 0;
    return getAttribute && SUCCEEDED(getAttribute(GetAncestor(window, GA_ROOT), kCloaked, &value, sizeof value))
        && value != 0;
}

// Whether any part of the window lies on a monitor.
bool onAMonitor(HWND window)
{
    return MonitorFromWindow(window, MONITOR_DEFAULTTONULL) != nullptr;
}

} // namespace


WinVisibilityWatcher *WinVisibilityWatcher::instance()
{
    if (!existing())
        new WinVisibilityWatcher;
    return static_cast<WinVisibilityWatcher *>(existing());
}

int WinVisibilityWatcher::watch(HWND window, VisibilityChanged changed)
{
    // Looked up: Windows before Vista has no power-setting notifications,
    // and there the display's state is simply not followed.
    using Register = HPOWERNOTIFY(WINAPI *)(HANDLE, LPCGUID, DWORD);
    const auto registerNotification = user32Function<Register>("RegisterPowerSettingNotification");
    if (isEmpty())
        _showPoll.start(kShowPollInterval, this);
    const int id = add(handleOf(window), std::move(changed));
    if (registerNotification) {
        // Windows answers at once with the display's present state.
        if (HPOWERNOTIFY notification =
                registerNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE))
            _notifications.insert(id, notification);
    }
    return id;
}

bool WinVisibilityWatcher::seen(WindowHandle window) const
{
    const HWND hwnd = toHwnd(window);
    return _bDisplayOn && shown(hwnd) && !cloaked(hwnd) && onAMonitor(hwnd);
}

void WinVisibilityWatcher::ended(int id)
{
    using Unregister = BOOL(WINAPI *)(HPOWERNOTIFY);
    if (const HPOWERNOTIFY notification = _notifications.take(id)) {
        if (const auto unregisterNotification = user32Function<Unregister>("UnregisterPowerSettingNotification"))
            unregisterNotification(notification);
    }
    if (isEmpty())
        _showPoll.stop();
}

bool WinVisibilityWatcher::nativeEventFilter(const QByteArray &, void *message, long *)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (!msg || !isWatched(handleOf(msg->hwnd)))
        return false;
    // Shown, hidden, minimised or restored: answered at once rather than
    // at the next look. Only a host's changes wait for that.
    if (msg->message == WM_WINDOWPOSCHANGED) {
        report();
        return false;
    }
    if (msg->message != WM_POWERBROADCAST || msg->wParam != PBT_POWERSETTINGCHANGE || !msg->lParam)
        return false;
    const auto *setting = reinterpret_cast<const POWERBROADCAST_SETTING *>(msg->lParam);
    if (!IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) || setting->DataLength < sizeof(DWORD))
        return false;
    DWORD state = 0;
    std::memcpy(&state, setting->Data, sizeof state);
    // A dimmed display still shows the picture.
    _bDisplayOn = state != 0;
    report();
    // The window's own handling goes on as ever.
    return false;
}

void WinVisibilityWatcher::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _showPoll.timerId())
        return QObject::timerEvent(event);
    report();
}

int watchVisibility(WindowHandle window, VisibilityChanged changed)
{
    if (!QCoreApplication::instance() || !windowExists(window))
        return 0;
    return WinVisibilityWatcher::instance()->watch(toHwnd(window), std::move(changed));
}

} // namespace Platform
