// The made-up PC's notification area also keeps a log of the balloons a program asks
// it to show, one line each, so that a test in another process can count them: the
// tray shows one balloon at a time, a while after it was asked, and drops what comes
// meanwhile.
//
// Each line is UTF-8 and ends in CR LF: "info", "error", "warning" or "none", a blank,
// the title, " | " and the text, a carriage return inside either written as "\r".
// Every call still goes on to the tray (the api that was in force before).
#pragma once

#include "framework/TrayIcon.h"

#include <string>

class BalloonLog : public framework::TrayIconApi {
public:
    // Logs to `path` and passes every call on to `tray`.
    BalloonLog(std::wstring path, framework::TrayIconApi& tray) : path_(std::move(path)), tray_(tray) {}

    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override;

    // The line for a balloon record, without its CR LF.
    static std::string Line(const NOTIFYICONDATAW& data);

private:
    std::wstring path_;
    framework::TrayIconApi& tray_;
};
