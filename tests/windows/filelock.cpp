// SPDX-License-Identifier: MIT
// filelock: holds a file open with no sharing, as virus scanners, backup and
// sync tools do for a moment, so that no other program can read it.
//
//   filelock <file> <release> [shared]
//       opens <file> for reading with no sharing, prints "locked", and
//       keeps it so until a file named <release> exists (10 minutes at
//       most); then closes it and exits 0. With "shared" others may read
//       and write it but not delete or replace it, as sync tools and
//       viewers hold files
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
    const bool shared = argc == 4 && lstrcmpW(argv[3], L"shared") == 0;
    if (argc != 3 && !shared) {
        std::fprintf(stderr, "usage: filelock <file> <release> [shared]\n");
        return 2;
    }
    const DWORD sharing = shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const HANDLE file
        = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
