// Appends numbered lines to the uninstaller's log, for the test of two processes that
// share one log file: unsupport_log_writer LOG-value tag count
#include "uninstaller/support/log/Log.h"

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    SetLogPath(argv[1]);
    LogFlags = LOGFLAG_FILE;
    const int count = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
    for (int i = 0; i < count; ++i) LogPrint(L"%s %04d", argv[2], i);
    return 0;
}
