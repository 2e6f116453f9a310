// SPDX-License-Identifier: MIT
#include "startupcheck.h"

#include "commandline.h"
#include "platform/sessionbus.h"
#include "platform/stacklimit.h"
#include "platform/startup.h"

#include <cstdio>

namespace {

// How long the dialog waits for the session bus to answer before it goes
// on without it: a bus that answers at all does so within milliseconds.
const int kSessionBusWait = 2000;
// The least stack each mode is known to run on, with room to spare: the
// dialog crashed below 128 KiB, the saver below 32 KiB.
const std::size_t kDialogStackKib = 256;
const std::size_t kSaverStackKib = 64;

} // namespace

std::string StartupCheck::refusal(const CommandLine &commandLine)
{
    const QByteArray mode = commandLine.mode();
    const std::string shortStack =
        Platform::stackShortOf(mode == "/s" || mode == "/p" ? kSaverStackKib : kDialogStackKib);
    if (!shortStack.empty())
        return shortStack;
    const std::string limited = Platform::prepareForLimits();
    if (!limited.empty())
        return limited;
    const std::string noDisplay = Platform::missingDisplay(commandLine.platform(), commandLine.display());
    if (!noDisplay.empty())
        return "no display to open a window on (" + noDisplay + ")";
    Platform::leaveOutOpenGl();
    chooseSessionBus(commandLine);
    return {};
}

// The saver and the preview need no session bus, and one that does not
// answer would hold their first show; the dialog keeps it for screen
// readers unless it does not answer soon. None is started for it.
void StartupCheck::chooseSessionBus(const CommandLine &commandLine)
{
    const QByteArray mode = commandLine.mode();
    if (mode != "/s" && mode != "/p") {
        switch (Platform::sessionBusState(kSessionBusWait)) {
        case Platform::SessionBus::Answers:
            return;
        case Platform::SessionBus::Silent:
            std::fprintf(stderr, "Lumivane: the session bus does not answer; going on without it (no screen reader)\n");
            break;
        case Platform::SessionBus::Missing:
            break;
        }
    }
    Platform::keepOffSessionBus();
}
