// SPDX-License-Identifier: MIT
// filelock: holds a file open with no sharing, as virus scanners, backup and
// sync tools do for a moment, so that no other program can read it.
//
//   filelock <file> <release>
//       opens <file> for reading with no sharing, prints "locked", and
//       keeps it so until a file named <release> exists (10 minutes at
//       most); then closes it and exits 0
//
// Exits 1 when the file cannot be opened.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

namespace {

const DWORD kPoll = 20; // milliseconds
const DWORD kLongest = 10 * 60 * 1000;

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: filelock <file> <release>\n");
        return 2;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "filelock: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    for (DWORD waited = 0; waited < kLongest && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += kPoll)
        Sleep(kPoll);
    CloseHandle(file);
    return 0;
}
