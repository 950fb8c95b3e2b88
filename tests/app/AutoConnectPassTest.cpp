// One automatic-connection pass over fixtures of rows: what it connects, what it counts,
// and what it answers.
#include "app/AutoConnectPass.h"

#include "core/device/DeviceRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::wstring product;
    int status = STATUS_ABLE_TO_CONNECT;
    bool noDevice = false;
};

class FixtureRows : public AutoConnectRows {
public:
    std::vector<Row> rows;
    std::set<std::wstring> listed;
    // The worker is busy from this connect on (-1: never).
    int busyAfterConnects = -1;
    // Connect refuses from this connect on (the exit began).
    int refuseFrom = -1;
    std::vector<int> connected;

    bool CopyRow(int row, ChosenDevice& out) override {
        if (row < 0 || static_cast<size_t>(row) >= rows.size()) return false;
        out.row = row;
        out.productName = rows[static_cast<size_t>(row)].product;
        out.status = rows[static_cast<size_t>(row)].status;
        out.noDevice = rows[static_cast<size_t>(row)].noDevice;
        return true;
    }
    bool IsIdle() const override {
        return busyAfterConnects < 0 || static_cast<int>(connected.size()) < busyAfterConnects;
    }
    bool IsNonAutoConnect(const std::wstring& product) const override { return listed.count(product) != 0; }
    bool Connect(const ChosenDevice& device) override {
        if (refuseFrom >= 0 && static_cast<int>(connected.size()) >= refuseFrom) return false;
        connected.push_back(device.row);
        return true;
    }
};

Row Free(const wchar_t* product) { return {product}; }
Row Used(const wchar_t* product) { return {product, STATUS_YOU_ARE_USING}; }
Row Other(const wchar_t* product) { return {product, STATUS_USED_BY_OTHER}; }
Row NoDevice() { return {L"No USB device is connected", STATUS_ABLE_TO_CONNECT, true}; }

TEST(AutoConnectPassTest, ConnectsWhatIsFreeAndNotListedAndAnswersByTheLastRow) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::set<std::wstring> listed;
        int busyAfterConnects;
        int refuseFrom;
        std::vector<int> connected;
        int result;
    };
    const Case cases[] = {
        {"no row at all", {}, {}, -1, -1, {}, 3},
        {"nothing connectable", {Used(L"A"), Other(L"B"), NoDevice()}, {}, -1, -1, {}, 3},
        {"every connectable row listed", {Free(L"A"), Used(L"B"), Free(L"C")}, {L"A", L"C"}, -1, -1, {}, 3},
        {"last row connected", {Used(L"A"), Free(L"B")}, {}, -1, -1, {1}, 2},
        {"last row not connectable", {Free(L"A"), Used(L"B")}, {}, -1, -1, {0}, 1},
        {"listed and not listed", {Free(L"A"), Free(L"B"), NoDevice()}, {L"A"}, -1, -1, {1}, 1},
        // A unit without devices is passed over even when its placeholder reads status 1.
        {"placeholder row last", {Free(L"A"), NoDevice()}, {}, -1, -1, {0}, 1},
        // Busy after the first connect: the rest are neither connected nor counted as listed.
        {"worker busy", {Free(L"A"), Free(L"B"), Free(L"C")}, {L"C"}, 1, -1, {0}, 2},
        {"busy from the start, all listed", {Free(L"A")}, {L"A"}, 0, -1, {}, 2},
        // The exit began during the first connect's progress dialog: the pass ends there.
        {"refused", {Free(L"A"), Free(L"B"), Used(L"C")}, {}, -1, 1, {0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureRows rows;
        rows.rows = c.rows;
        rows.listed = c.listed;
        rows.busyAfterConnects = c.busyAfterConnects;
        rows.refuseFrom = c.refuseFrom;
        EXPECT_EQ(RunAutoConnectPass(rows), c.result);
        EXPECT_EQ(rows.connected, c.connected);
    }
}

}  // namespace
