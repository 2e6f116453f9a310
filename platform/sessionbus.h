// SPDX-License-Identifier: MIT
#pragma once

// The desktop's session message bus, settled before the application object
// exists.

namespace Platform {

// Keeps this process off the desktop's session message bus, for good: no
// connection to it and no bus started for it. The toolkit's screen-reader
// bridge would otherwise connect at the first window shown, and a bus that
// accepts but never answers holds that show for minutes. Called before the
// application object exists. Where there is no such bus, nothing to do.
void keepOffSessionBus();
enum class SessionBus { Answers, Silent, Missing };
// How the session bus the toolkit would use stands, asked within
// milliseconds: the entries of DBUS_SESSION_BUS_ADDRESS in order (a
// transport that cannot be asked counts as answering) or, with that unset,
// the socket "bus" in XDG_RUNTIME_DIR, asked what every client asks first
// (authentication, then the bus's Hello). Silent: it accepts, or keeps the
// connection pending, and leaves either unanswered in time. Missing: nothing
// named can be reached, where the bus library would start a bus of its own, and
// always where there is no such bus. Called before the application object
// exists.
SessionBus sessionBusState(int milliseconds);

} // namespace Platform
