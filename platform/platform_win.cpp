// SPDX-License-Identifier: MIT
// Windows side of the platform layer: the screen-saver-running flag, the
// processor variables, the preview's host window, and whether anything of
// a window can be seen.
#include "platform.h"
#include "visibilitywatcher.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QHash>
#include <QTimerEvent>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <utility>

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

HWND toHwnd(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

WindowHandle handleOf(HWND window)
{
    return reinterpret_cast<WindowHandle>(window);
}

// A function of user32.dll that older Windows versions lack, or null.
template<typename Function>
Function user32Function(const char *name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through void (*)(), the one function type any other converts from
    // without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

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

void closeMarker(HANDLE *marker)
{
    if (*marker) {
        CloseHandle(*marker);
        *marker = nullptr;
    }
}

std::string environmentText(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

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

// Follows, for each watched window, whether it is shown and whether the
// console display is on. Display changes come as WM_POWERBROADCAST to every
// window registered for them; whether the window is shown is asked every
// few moments.
class WinVisibilityWatcher : public VisibilityWatcher
{
public:
    static WinVisibilityWatcher *instance();

    int watch(HWND window, VisibilityChanged changed);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

protected:
    // Covering by other windows is not followed: Windows tells no window
    // when others cover it, and working it out from every window above
    // would cost more than the frames it saves.
    bool seen(WindowHandle window) const override
    {
        const HWND hwnd = toHwnd(window);
        return _bDisplayOn && shown(hwnd) && !cloaked(hwnd) && onAMonitor(hwnd);
    }
    void ended(int id) override;
    void timerEvent(QTimerEvent *event) override;

private:
    WinVisibilityWatcher() = default;

    // One power notification per watch, where the system has them.
    QHash<int, HPOWERNOTIFY> _notifications;
    bool _bDisplayOn = true;
    QBasicTimer _showPoll;
};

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

} // namespace

void setScreenSaverRunning(bool running)
{
    if (running) {
        if (s_iSaverWindows++ == 0) {
            // Asked before this process sets the flag: a saver that runs
            // already knows whose the flag is, else the flag itself tells.
            const bool foreign = eventExists(kSaverMarkerName) ? eventExists(kForeignFlagMarkerName)
                                                                : systemSaverFlag();
            s_hSaverMarker = CreateEventW(nullptr, TRUE, FALSE, kSaverMarkerName);
            if (foreign)
                s_hForeignFlagMarker = CreateEventW(nullptr, TRUE, FALSE, kForeignFlagMarkerName);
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
}

bool screenSaverRunning()
{
    return s_iSaverWindows > 0;
}

bool displayAnswers(const char *)
{
    return true;
}

bool anotherProgramActive()
{
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process != 0 && process != GetCurrentProcessId();
}

// Qt's Windows platform follows every display change itself.
int watchDesktopSize(DesktopResized)
{
    return 0;
}

void unwatchDesktopSize(int)
{
}

std::string processorArchitecture()
{
    return environmentText("PROCESSOR_ARCHITECTURE");
}

std::string processorIdentifier()
{
    return environmentText("PROCESSOR_IDENTIFIER");
}

WindowHandle hostFromNumber(std::int32_t number)
{
    // 32-bit handles widen by sign extension, as 64-bit Windows does itself.
    return WindowHandle(std::intptr_t(number));
}

bool windowExists(WindowHandle window)
{
    return window != 0 && IsWindow(toHwnd(window));
}

void adoptDpiAwareness(WindowHandle window)
{
    // Since Windows 10 SetParent fails between windows of different DPI
    // awareness, and Qt makes the process per-monitor aware while the
    // host may be unaware or system aware. The functions are looked up at
    // run time: older systems have neither, and there the embedding works
    // as it is.
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI *)(HWND);
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
    const auto getContext = user32Function<GetContext>("GetWindowDpiAwarenessContext");
    const auto setContext = user32Function<SetContext>("SetThreadDpiAwarenessContext");
    if (!getContext || !setContext || !windowExists(window))
        return;
    if (DPI_AWARENESS_CONTEXT context = getContext(toHwnd(window)))
        setContext(context);
}

bool embedWindow(WindowHandle child, WindowHandle host)
{
    if (!windowExists(host) || !windowExists(child))
        return false;
    // A real child, not a top-level window the host merely owns: it moves,
    // clips and goes away with the host, and GetParent names the host.
    const HWND window = toHwnd(child);
    const LONG_PTR topLevelStyles = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU
        | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~topLevelStyles) | WS_CHILD);
    // Fails, for one, between windows of different DPI awareness.
    return SetParent(window, toHwnd(host)) != nullptr;
}

bool clientSize(WindowHandle window, int *width, int *height)
{
    RECT rect;
    if (!GetClientRect(toHwnd(window), &rect))
        return false;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return true;
}

bool windowFrame(WindowHandle window, int *x, int *y, int *width, int *height)
{
    RECT rect;
    if (!windowExists(window) || !GetWindowRect(toHwnd(window), &rect))
        return false;
    *x = rect.left;
    *y = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return true;
}

bool setOwner(WindowHandle window, WindowHandle owner)
{
    if (!windowExists(window) || !windowExists(owner))
        return false;
    // For a top-level window this slot is its owner, not a parent.
    SetWindowLongPtrW(toHwnd(window), GWLP_HWNDPARENT, LONG_PTR(owner));
    return GetWindow(toHwnd(window), GW_OWNER) == toHwnd(owner);
}

NativeEvent classifyNativeEvent(const char *, void *message, WindowHandle)
{
    if (!message)
        return NativeEvent::Other;
    switch (static_cast<const MSG *>(message)->message) {
    case WM_DESTROY:
        return NativeEvent::Destroyed;
    case WM_SYSCOMMAND:
        return NativeEvent::SystemCommand;
    default:
        return NativeEvent::Other;
    }
}

bool enableWindow(WindowHandle window, bool enabled)
{
    if (!windowExists(window))
        return false;
    EnableWindow(toHwnd(window), enabled);
    return true;
}

bool monitorArea(WindowHandle window, int *x, int *y, int *width, int *height)
{
    if (!windowExists(window))
        return false;
    // For a minimised window Windows answers with the monitor of its
    // restored place.
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(toHwnd(window), MONITOR_DEFAULTTOPRIMARY), &info))
        return false;
    *x = info.rcWork.left;
    *y = info.rcWork.top;
    *width = info.rcWork.right - info.rcWork.left;
    *height = info.rcWork.bottom - info.rcWork.top;
    return true;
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
        return true;
    default:
        return false;
    }
}

int watchVisibility(WindowHandle window, VisibilityChanged changed)
{
    if (!QCoreApplication::instance() || !windowExists(window))
        return 0;
    return WinVisibilityWatcher::instance()->watch(toHwnd(window), std::move(changed));
}

bool unmappedByAnotherProgram(const char *, void *, WindowHandle)
{
    return false;
}

} // namespace Platform
