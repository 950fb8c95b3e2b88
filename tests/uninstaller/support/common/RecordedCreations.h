// What the uninstaller asks CreateProcessW to create (ProgramStart.h), recorded for a
// test while an object of this class lives. Each creation is then refused with the given
// error, so that nothing runs, or, when asked, carried out.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class RecordedCreations {
public:
    struct Creation {
        std::wstring application;
        std::wstring commandLine;
        std::wstring folder;  // empty: none given
        WORD show = 0;
    };

    // `refusal`: the error each creation fails with; ERROR_SUCCESS creates the process.
    explicit RecordedCreations(DWORD refusal = ERROR_CANCELLED);
    ~RecordedCreations();
    RecordedCreations(const RecordedCreations&) = delete;
    RecordedCreations& operator=(const RecordedCreations&) = delete;

    const std::vector<Creation>& Creations() const { return creations_; }
    // The applications alone, in order.
    std::vector<std::wstring> Applications() const;
    void Clear() { creations_.clear(); }

private:
    static BOOL WINAPI Create(const wchar_t* application, wchar_t* commandLine, SECURITY_ATTRIBUTES* process,
                              SECURITY_ATTRIBUTES* thread, BOOL inherit, DWORD flags, void* environment,
                              const wchar_t* folder, STARTUPINFOW* startup, PROCESS_INFORMATION* started);

    DWORD refusal_;
    std::vector<Creation> creations_;
};
