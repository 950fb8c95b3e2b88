// The worker's own message box, as the system's box shows it: from the worker thread
// while the main window runs the progress dialog, so with no owner; it must come to the
// front by itself and stay there.
#include "core/wifi/WorkerMessageBox.h"

#include "core/settings/ProgramFile.h"
#include "tests/framework/RecordingMessageBoxApi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace {

TEST(WorkerMessageBoxTest, SystemBoxComesToTheFrontWithoutAnOwner) {
    RecordingMessageBoxApi boxes;
    ScopedMessageBoxApi installed(boxes);
    int answer = 0;
    std::thread worker([&] {
        answer = GetWorkerMessageBox().Show(2400, L"Cannot connect to \r\"%s\".", L"office", MB_OK | MB_ICONERROR);
    });
    worker.join();
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const RecordingMessageBoxApi::Box& box = boxes.shown[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST));
    // This test program has no string 2400: the English text, filled with the name.
    EXPECT_EQ(box.text, L"Cannot connect to \r\"office\".");
    EXPECT_EQ(box.caption, GetApplicationTitle());
}

}  // namespace
