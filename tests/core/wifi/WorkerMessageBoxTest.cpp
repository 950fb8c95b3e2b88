// The worker's own message box, as the system's box shows it: from the worker thread
// while the main window runs the progress dialog, so with no owner; it must come to the
// front by itself and stay there.
#include "core/wifi/WorkerMessageBox.h"

#include "base/Seam.h"
#include "core/settings/ProgramFile.h"
#include "framework/MessageBoxApi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace {

class RecordingBoxes : public framework::MessageBoxApi {
public:
    HWND owner = reinterpret_cast<HWND>(1);
    std::wstring text;
    std::wstring caption;
    UINT type = 0;

    int Show(HWND boxOwner, std::wstring_view boxText, std::wstring_view boxCaption, UINT boxType) override {
        owner = boxOwner;
        text = boxText;
        caption = boxCaption;
        type = boxType;
        return IDOK;
    }
};

TEST(WorkerMessageBoxTest, SystemBoxComesToTheFrontWithoutAnOwner) {
    RecordingBoxes boxes;
    base::ScopedSeam<framework::MessageBoxApi, &framework::SetMessageBoxApi> installed(boxes);
    int answer = 0;
    std::thread worker([&] {
        answer = GetWorkerMessageBox().Show(2400, L"Cannot connect to \r\"%s\".", L"office", MB_OK | MB_ICONERROR);
    });
    worker.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(boxes.owner, nullptr);
    EXPECT_EQ(boxes.type, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST));
    // This test program has no string 2400: the English text, filled with the name.
    EXPECT_EQ(boxes.text, L"Cannot connect to \r\"office\".");
    EXPECT_EQ(boxes.caption, GetApplicationTitle());
}

}  // namespace
