// A file type registered for a test in the machine's classes (HKLM\Software\Classes) or
// the user's (HKCU\Software\Classes): the extension's key names a class whose "open"
// command is given. The keys it created go when it goes.
#pragma once

#include <windows.h>

#include <string>

class TestFileType {
public:
    // `command` is stored as REG_EXPAND_SZ when `expandable`, else as REG_SZ.
    TestFileType(HKEY root, std::wstring extension, std::wstring className, const std::wstring& command,
                 bool expandable = false);
    ~TestFileType();
    TestFileType(const TestFileType&) = delete;
    TestFileType& operator=(const TestFileType&) = delete;

    // Adds a value beside the command ("DelegateExecute", say).
    void SetCommandValue(const wchar_t* name, const std::wstring& value) const;

private:
    HKEY root_;
    std::wstring extensionKey_;
    std::wstring classKey_;
    bool createdExtension_ = false;
    bool createdClass_ = false;
};
