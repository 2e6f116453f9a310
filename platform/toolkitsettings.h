// SPDX-License-Identifier: MIT
#pragma once

// The toolkit's own settings of the user (the colour dialog's custom
// colours, kept by the toolkit in a file of its own), apart from ours.

namespace Platform {

// Keeps the toolkit from reading or writing its own settings file through
// a folder or link that another user controls: run as root with another
// user's HOME (as su without "-" leaves it), that user could otherwise
// choose which file is replaced, or plant a FIFO that holds the dialog.
// There the toolkit's settings are not kept at all; elsewhere they stay
// where the toolkit keeps them. Called before the first dialog opens.
void guardToolkitSettings();

} // namespace Platform
