#include "standins/madeuppc/BalloonLog.h"

#include "base/Handle.h"
#include "base/Text.h"

#include <windows.h>

namespace {

std::string Escaped(std::wstring_view text) {
    std::string out;
    for (char c : base::WideToUtf8(text)) {
        if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

const char* IconName(DWORD infoFlags) {
    switch (infoFlags & NIIF_ICON_MASK) {
    case NIIF_INFO:
        return "info";
    case NIIF_WARNING:
        return "warning";
    case NIIF_ERROR:
        return "error";
    default:
        return "none";
    }
}

}  // namespace

std::string BalloonLog::Line(const NOTIFYICONDATAW& data) {
    return std::string(IconName(data.dwInfoFlags)) + " " + Escaped(base::FieldText(data.szInfoTitle)) + " | " +
           Escaped(base::FieldText(data.szInfo));
}

bool BalloonLog::Notify(DWORD message, const NOTIFYICONDATAW& data) {
    if (message == NIM_MODIFY && (data.uFlags & NIF_INFO)) {
        const std::string line = Line(data) + "\r\n";
        // Opened per line, so each is on disk when the call returns.
        base::UniqueHandle file(::CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file.IsValid()) ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    return tray_.Notify(message, data);
}
