#include "app/HelpFile.h"

#include "base/Handle.h"
#include "base/Seam.h"
#include "core/settings/ProgramFile.h"
#include "core/worker/CommandThread.h"

#include <objbase.h>
#include <shellapi.h>

#include <thread>

namespace {

constexpr LCID kJapaneseLocale = 1041;

class ShellHelpApi final : public HelpApi {
public:
    void Open(HWND owner, const std::wstring& path, int show) override {
        ::ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, show);
    }
};

HelpApi& ShellApi() {
    static ShellHelpApi api;
    return api;
}

base::Seam<HelpApi> seam(ShellApi);

// Opens `path` on this thread when it is, or can join, a single-threaded apartment.
bool OpenInSingleThreadedApartment(HWND owner, const std::wstring& path, int show) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(com)) return false;
    GetHelpApi().Open(owner, path, show);
    ::CoUninitialize();
    return true;
}

}  // namespace

HelpApi& GetHelpApi() { return seam.Get(); }

void SetHelpApi(HelpApi* api) { seam.Install(api); }

std::wstring HelpFilePath(std::wstring_view programPath, LCID locale) {
    const size_t slash = programPath.find_last_of(L"\\/");
    const std::wstring folder(slash == std::wstring_view::npos ? std::wstring_view() : programPath.substr(0, slash + 1));
    return folder + (locale == kJapaneseLocale ? L"Help_jpn.chm" : L"Help_eng.chm");
}

void OpenHelp(HWND owner) {
    // From the program's folder: the current folder is wherever the program was started
    // from (the Startup shortcut, a command line), rarely where the help file lies.
    OpenWithShell(owner, HelpFilePath(GetProgramPath(), ::GetUserDefaultLCID()), SW_SHOW);
}

void OpenWithShell(HWND owner, const std::wstring& path, int show) {
    if (OpenInSingleThreadedApartment(owner, path, show)) return;
    // This thread is in the multithreaded apartment: a thread of its own opens the file.
    // The wait answers sent messages, since what the shell shows for `owner` may send
    // to this thread.
    base::UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return;
    std::thread helper([owner, &path, show, event = done.Get()] {
        OpenInSingleThreadedApartment(owner, path, show);
        ::SetEvent(event);
    });
    WaitHandlingSentMessages(done.Get(), nullptr, INFINITE);
    helper.join();
}
