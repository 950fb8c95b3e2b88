// Which lost-device notices become a balloon: once per device and change of state, one
// balloon for everything taken at once, and the title cut to the tray's field.
#include "app/LostDeviceBalloons.h"

#include "framework/TrayIcon.h"
#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LostDevice Device(int unit, std::string_view product, int status) {
    DeviceFields fields;
    fields.key = product;
    fields.product = product;
    return {{MakeUnit(unit, 20 + unit), MakeDevice(fields)}, std::string(product), status};
}

LostDeviceNotice ErrorNotice(int row, const LostDevice& device) { return {row, 0, {device}}; }
LostDeviceNotice LossNotice(std::vector<LostDevice> devices) {
    return {devices.size() == 1 ? 0 : -1, -1, std::move(devices)};
}

TEST(LostDeviceBalloonsTest, ADeviceThatStaysInErrorIsToldOfOnce) {
    const LostDevice flaky = Device(1, "Camera", STATUS_NETWORK_ERROR);
    LostDeviceBalloons balloons;
    const auto first = balloons.Take({ErrorNotice(2, flaky)}, 1000);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->several);
    EXPECT_EQ(first->displayName, "Camera");
    EXPECT_TRUE(first->error);
    // The worker reports it on every poll, about once a second, and from another row
    // after a search moved it.
    for (ULONGLONG t = 2000; t <= 60000; t += 1000) {
        EXPECT_FALSE(balloons.Take({ErrorNotice(t % 2 ? 2 : 5, flaky)}, t)) << t;
    }
    // Another state is news; so is the same state after a quiet spell (a new episode).
    EXPECT_TRUE(balloons.Take({ErrorNotice(2, Device(1, "Camera", STATUS_USED_BY_OTHER))}, 61000));
    EXPECT_FALSE(balloons.Take({ErrorNotice(2, Device(1, "Camera", STATUS_USED_BY_OTHER))}, 62000));
    EXPECT_TRUE(balloons.Take({ErrorNotice(2, Device(1, "Camera", STATUS_USED_BY_OTHER))},
                              62000 + LostDeviceBalloons::kQuietGapMs + 1));
    // A message whose notices an earlier one took: nothing.
    EXPECT_FALSE(balloons.Take({}, 90000));
}

TEST(LostDeviceBalloonsTest, LossesAreAlwaysToldAndManyMakeOneBalloon) {
    LostDeviceBalloons balloons;
    const LostDevice drive = Device(1, "Flash", STATUS_ABLE_TO_CONNECT);
    const LostDevice printer = Device(2, "Printer", STATUS_ABLE_TO_CONNECT);

    const auto one = balloons.Take({LossNotice({drive})}, 1000);
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->several);
    EXPECT_FALSE(one->error);
    EXPECT_EQ(one->displayName, "Flash");
    // Reconnected and lost again a moment later: a loss happens once each time.
    EXPECT_TRUE(balloons.Take({LossNotice({drive})}, 2000));

    const auto both = balloons.Take({LossNotice({drive, printer})}, 3000);
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->several);
    EXPECT_FALSE(both->error);

    // Several notices taken on one message (the window was busy): one balloon, which
    // speaks of the unstable network when any device reported an error.
    const LostDevice camera = Device(3, "Camera", STATUS_NETWORK_ERROR);
    const auto mixed = balloons.Take({LossNotice({drive}), ErrorNotice(4, camera)}, 4000);
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->several);
    EXPECT_TRUE(mixed->error);
    // Only what is news counts: the camera's error was told of just now.
    const auto onlyDrive = balloons.Take({ErrorNotice(4, camera), LossNotice({drive})}, 5000);
    ASSERT_TRUE(onlyDrive);
    EXPECT_FALSE(onlyDrive->several);
    EXPECT_EQ(onlyDrive->displayName, "Flash");
}

TEST(LostDeviceBalloonsTest, AUsersConnectOrDisconnectStartsAfresh) {
    LostDeviceBalloons balloons;
    const LostDevice camera = Device(1, "Camera", STATUS_NETWORK_ERROR);
    ASSERT_TRUE(balloons.Take({ErrorNotice(0, camera)}, 1000));
    EXPECT_FALSE(balloons.Take({ErrorNotice(0, camera)}, 2000));
    balloons.Forget(Device(2, "Camera", STATUS_NETWORK_ERROR).identity);
    EXPECT_FALSE(balloons.Take({ErrorNotice(0, camera)}, 3000)) << "another unit's camera is another device";
    balloons.Forget(camera.identity);
    EXPECT_TRUE(balloons.Take({ErrorNotice(0, camera)}, 4000));
}

TEST(LostBalloonTitleTest, LongNamesAreCutInsideTheQuotes) {
    const std::wstring format = L"\"%s\" is disconnected.";
    const size_t capacity = framework::TrayIcon::kTitleCapacity;
    EXPECT_EQ(LostBalloonTitle(format, L"USB Flash Memory", capacity), L"\"USB Flash Memory\" is disconnected.");

    const std::wstring longName(80, L'N');
    const std::wstring cut = LostBalloonTitle(format, longName, capacity);
    EXPECT_EQ(cut.size(), capacity - 1);
    EXPECT_EQ(cut.substr(cut.size() - 21), L"...\" is disconnected.");
    EXPECT_EQ(cut.front(), L'"');

    // A pair of UTF-16 units is never split.
    std::wstring pairs;
    for (int i = 0; i < 40; ++i) pairs += L"\xD83D\xDE00";
    const std::wstring cutPairs = LostBalloonTitle(format, pairs, capacity);
    EXPECT_LT(cutPairs.size(), capacity);
    const size_t end = cutPairs.find(L"...");
    ASSERT_NE(end, std::wstring::npos);
    EXPECT_FALSE(cutPairs[end - 1] >= 0xD800 && cutPairs[end - 1] <= 0xDBFF);

    // A frame longer than the field itself: cut at the field's end.
    const std::wstring longFrame(100, L'x');
    EXPECT_EQ(LostBalloonTitle(longFrame + L"%s", L"A", capacity).size(), capacity - 1);
}

}  // namespace
