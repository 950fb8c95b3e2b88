#include "core/wifi/WorkerMessageBox.h"

#include "base/Format.h"

#include <atomic>
#include <string>

namespace {

// The program's name, as the application's own message boxes show it in their caption.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"Tandrel";
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

class SystemWorkerMessageBox final : public WorkerMessageBox {
public:
    int Show(UINT textId, std::wstring_view englishFormat, std::wstring_view argument, UINT type) override {
        const wchar_t* resource = nullptr;
        int length = ::LoadStringW(::GetModuleHandleW(nullptr), textId, reinterpret_cast<LPWSTR>(&resource), 0);
        std::wstring_view format = length > 0 ? std::wstring_view(resource, length) : englishFormat;
        // The format is the program's own resource text; the network name is only an argument.
        std::wstring text = base::Format(format, argument);
        std::wstring caption = ProgramName();
        return ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), type);
    }
};

WorkerMessageBox& SystemBox() {
    static WorkerMessageBox* box = new SystemWorkerMessageBox;
    return *box;
}

std::atomic<WorkerMessageBox*> installed{nullptr};

}  // namespace

WorkerMessageBox& GetWorkerMessageBox() {
    WorkerMessageBox* box = installed.load();
    return box ? *box : SystemBox();
}

void SetWorkerMessageBox(WorkerMessageBox* box) { installed.store(box); }
