// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class CommandLine;

// What is settled before the application object exists: the system's
// limits, the display, what the toolkit loads and the session bus.
class StartupCheck
{
public:
    // Readies the process for the toolkit; returns the one line that says
    // why the program cannot start, or empty when it can.
    static std::string refusal(const CommandLine &commandLine);

private:
    static void chooseSessionBus(const CommandLine &commandLine);
};
