#include "RecordedCreations.h"

#include "uninstaller/support/system/ProgramStart.h"

namespace {

RecordedCreations* g_active = nullptr;

}  // namespace

RecordedCreations::RecordedCreations(DWORD refusal) : refusal_(refusal) {
    g_active = this;
    SetCreateProcessCall(&RecordedCreations::Create);
}

RecordedCreations::~RecordedCreations() {
    SetCreateProcessCall(nullptr);
    g_active = nullptr;
}

std::vector<std::wstring> RecordedCreations::Applications() const {
    std::vector<std::wstring> applications;
    for (const Creation& creation : creations_) applications.push_back(creation.application);
    return applications;
}

BOOL WINAPI RecordedCreations::Create(const wchar_t* application, wchar_t* commandLine, SECURITY_ATTRIBUTES* process,
                                      SECURITY_ATTRIBUTES* thread, BOOL inherit, DWORD flags, void* environment,
                                      const wchar_t* folder, STARTUPINFOW* startup, PROCESS_INFORMATION* started) {
    RecordedCreations& self = *g_active;
    self.creations_.push_back({application ? application : L"", commandLine ? commandLine : L"",
                               folder ? folder : L"",
                               (startup->dwFlags & STARTF_USESHOWWINDOW) ? startup->wShowWindow : WORD(0xFFFF)});
    if (self.refusal_ == ERROR_SUCCESS)
        return ::CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, folder,
                                startup, started);
    ::SetLastError(self.refusal_);
    return FALSE;
}
