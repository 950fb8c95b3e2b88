#include "core/wifi/WorkerMessageBox.h"

#include "base/Format.h"
#include "base/Seam.h"
#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"

#include <string>

namespace {

constexpr UINT kInFront = MB_SETFOREGROUND | MB_TOPMOST;

class SystemWorkerMessageBox final : public WorkerMessageBox {
public:
    int Show(UINT textId, std::wstring_view englishFormat, std::wstring_view argument, UINT type) override {
        const wchar_t* resource = nullptr;
        int length = ::LoadStringW(::GetModuleHandleW(nullptr), textId, reinterpret_cast<LPWSTR>(&resource), 0);
        std::wstring_view format = length > 0 ? std::wstring_view(resource, length) : englishFormat;
        // The format is the program's own resource text; the network name is only an argument.
        std::wstring text = base::Format(format, argument);
        std::wstring caption = GetApplicationTitle();
        // Shown from the worker while the main window runs the progress dialog: owned by
        // that window, the box would re-enable it when it closes, under the progress
        // dialog that still runs. Without an owner it must come to the front by itself,
        // or it would wait unseen behind the progress dialog.
        return framework::ShowMessageBox(nullptr, text, caption, type | kInFront);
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
