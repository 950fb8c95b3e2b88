// The one numeric result of the driver and service operations.
#pragma once

#include <windows.h>

#include <cstddef>

enum ResultCode : DWORD {
    RESULT_SUCCESS = 0,
    RESULT_BAD_ARGUMENT = 1,
    RESULT_FILE_MISSING = 2,
    RESULT_NOT_TARGET_OS = 3,
    RESULT_NOT_ADMINISTRATOR = 4,
    RESULT_REGISTRY_WRITE_FAILED = 5,
    RESULT_REGISTRY_READ_FAILED = 6,
    RESULT_OLD_COMPONENT = 7,     // the installed component is older
    RESULT_SAME_COMPONENT = 8,
    RESULT_NEW_COMPONENT = 9,     // the installed component is newer
    RESULT_RESTART_REQUIRED = 10,
    RESULT_IN_CONNECTION = 11,    // a device of the Kovrel driver is in use
    RESULT_NOT_INSTALLED = 12,
    RESULT_INSTALLED = 13,
    RESULT_REGISTER_FAILED = 14,
    RESULT_REMOVE_FAILED = 15,
    RESULT_NO_PROCESS = 16,
    RESULT_SERVICE_RESTART_FAILED = 17,
    RESULT_SERVICE_STOP_FAILED = 18,
    RESULT_OUT_OF_MEMORY = 19,
};

// The code's fixed English text, or its decimal number for an unknown code.
// 0 when there is no buffer or the text with its terminator does not fit.
int GetResultCodeText(DWORD code, wchar_t* text, size_t capacity);
