#include "core/wifi/WorkerMessageBox.h"

#include "base/Format.h"
#include "base/Seam.h"
#include "core/settings/ProgramFile.h"

#include <string>

namespace {

// The program's name, as the application's own message boxes show it in their caption.
std::wstring ProgramName() {
    std::wstring name = GetProgramBaseName();
    return name.empty() ? L"Tandrel" : name;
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

base::Seam<WorkerMessageBox> seam(SystemBox);

}  // namespace

WorkerMessageBox& GetWorkerMessageBox() { return seam.Get(); }

void SetWorkerMessageBox(WorkerMessageBox* box) { seam.Install(box); }
