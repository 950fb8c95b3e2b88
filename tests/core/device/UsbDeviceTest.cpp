#include "core/device/UsbDevice.h"

#include "tests/core/device/DeviceTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct IdentityCase {
    const char* what;
    std::function<void(UsbDeviceRecord&)> change;
    bool same;
};

TEST(UsbDeviceIdentity, DecidedByTextsIdentifiersAndWholeClass) {
    const IdentityCase cases[] = {
        {"unchanged", [](UsbDeviceRecord&) {}, true},
        {"libraryInt", [](UsbDeviceRecord& r) { r.libraryInt ^= 1; }, true},
        {"libraryShort", [](UsbDeviceRecord& r) { r.libraryShort ^= 1; }, true},
        {"bytes after the key's zero", [](UsbDeviceRecord& r) { r.keyText[20] = 'x'; }, true},
        {"bytes after the speed's zero", [](UsbDeviceRecord& r) { r.speedText[15] = 'x'; }, true},
        {"keyText", [](UsbDeviceRecord& r) { SetField(r.keyText, "kez"); }, false},
        {"productName", [](UsbDeviceRecord& r) { SetField(r.productName, "product"); }, false},
        {"speedText", [](UsbDeviceRecord& r) { SetField(r.speedText, "H1-2MX"); }, false},
        {"usbId1", [](UsbDeviceRecord& r) { r.usbId1 ^= 1; }, false},
        {"usbId2", [](UsbDeviceRecord& r) { r.usbId2 ^= 1; }, false},
        {"class low byte", [](UsbDeviceRecord& r) { r.interfaceClass = 0x03; }, false},
        {"class high byte", [](UsbDeviceRecord& r) { r.interfaceClass |= 0x100; }, false},
    };
    const UsbDeviceRecord base = MakeDevice({});
    for (const IdentityCase& c : cases) {
        UsbDeviceRecord other = base;
        c.change(other);
        EXPECT_EQ(CUsbDevice::IsSameRecord(base, other), c.same) << c.what;
        EXPECT_EQ(CUsbDevice::IsSameRecord(other, base), c.same) << c.what;
    }
}

TEST(UsbDeviceIdentity, UnterminatedTextsEndAtTheirField) {
    // Full fields: the comparison must not run on into the next field.
    UsbDeviceRecord a = MakeDevice({.key = std::string(32, 'K'), .product = std::string(64, 'P'),
                                    .speed = std::string(16, 'S')});
    UsbDeviceRecord b = a;
    EXPECT_TRUE(CUsbDevice::IsSameRecord(a, b));
    EXPECT_EQ(CUsbDevice(a).GetProductName().size(), 64u);
    EXPECT_EQ(CUsbDevice(a).GetSpeedText().size(), 16u);
    b.keyText[31] = 'k';
    EXPECT_FALSE(CUsbDevice::IsSameRecord(a, b));
}

struct GroupingCase {
    const char* what;
    std::string_view headSpeed;
    std::string_view recordSpeed;
    uint16_t recordId1;
    uint16_t recordId2;
    bool grouped;
};

TEST(UsbDeviceGrouping, SpeedTextUpToTheRecordsFirstMAndBothIdentifiers) {
    constexpr uint16_t id1 = 0x1234, id2 = 0x5678;
    const GroupingCase cases[] = {
        {"same prefix before M", "H12M480a", "H12M480b", id1, id2, true},
        {"same prefix, other usbId1", "H12M480a", "H12M480b", id1 + 1, id2, false},
        {"same prefix, other usbId2", "H12M480a", "H12M480b", id1, id2 + 1, false},
        {"other prefix", "H12M480a", "H13M480b", id1, id2, false},
        {"record has no M", "H12480", "H12480", id1, id2, false},
        {"record speed empty", "", "", id1, id2, false},
        {"record speed empty, head has text", "H12M", "", id1, id2, false},
        {"k = 0: identifiers alone decide", "F9X", "M480", id1, id2, true},
        {"k = 0 with other identifiers", "F9X", "M480", id1, id2 + 1, false},
        {"cut at the record's M, not the head's", "H1AM", "H1M", id1, id2, true},
        {"head's M inside the record's cut", "H1M2", "H1X2M", id1, id2, false},
        {"head shorter than the cut", "H1", "H12M", id1, id2, false},
        {"head exactly the cut", "H12", "H12M", id1, id2, true},
        {"M as the 16th byte of an unterminated text", "ABCDEFGHIJKLNOP", "ABCDEFGHIJKLNOPM", id1, id2, true},
    };
    for (const GroupingCase& c : cases) {
        CUsbDevice head(MakeDevice({.key = "head", .speed = c.headSpeed, .id1 = id1, .id2 = id2}));
        const UsbDeviceRecord rec =
            MakeDevice({.key = "second", .speed = c.recordSpeed, .id1 = c.recordId1, .id2 = c.recordId2});
        EXPECT_EQ(CUsbDevice::AddInterfaceIfSameDevice(head, rec), c.grouped) << c.what;
        EXPECT_EQ(head.nextInterface != nullptr, c.grouped) << c.what;
    }
}

TEST(UsbDeviceGrouping, AppendsFreshNodesAtTheChainsEnd) {
    CUsbDevice head(MakeDevice({.key = "if0"}));
    head.status = STATUS_YOU_ARE_USING;
    head.SetConnected(1);
    head.present = 1;
    ASSERT_TRUE(CUsbDevice::AddInterfaceIfSameDevice(head, MakeDevice({.key = "if1"})));
    ASSERT_TRUE(CUsbDevice::AddInterfaceIfSameDevice(head, MakeDevice({.key = "if2"})));

    const CUsbDevice* first = head.nextInterface.get();
    ASSERT_NE(first, nullptr);
    const CUsbDevice* second = first->nextInterface.get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nextInterface, nullptr);
    EXPECT_EQ(std::string(first->record.keyText), "if1");
    EXPECT_EQ(std::string(second->record.keyText), "if2");
    for (const CUsbDevice* node : {first, second}) {
        EXPECT_EQ(node->status, STATUS_ABLE_TO_CONNECT);
        EXPECT_EQ(node->connected, 0);
        EXPECT_EQ(node->present, 0);
        EXPECT_EQ(node->record.libraryInt, 0xA5A5A5A5u) << "record bytes are kept whole";
    }
}

TEST(UsbDeviceChain, SetConnectedReachesEveryNodeAndFreeingEmptiesTheChain) {
    CUsbDevice head(MakeDevice({.key = "if0"}));
    CUsbDevice::AppendInterface(head, MakeDevice({.key = "if1"}));
    CUsbDevice::AppendInterface(head, MakeDevice({.key = "if2"}));
    head.SetConnected(1);
    for (const CUsbDevice* n = &head; n; n = n->nextInterface.get()) EXPECT_EQ(n->connected, 1);
    head.SetConnected(0);
    for (const CUsbDevice* n = &head; n; n = n->nextInterface.get()) EXPECT_EQ(n->connected, 0);
    head.FreeInterfaceChain();
    EXPECT_EQ(head.nextInterface, nullptr);
}

TEST(UsbDeviceChain, CopiesAreDeepAndMovesTakeTheChainOver) {
    CUsbDevice head(MakeDevice({.key = "if0"}));
    CUsbDevice::AppendInterface(head, MakeDevice({.key = "if1"}));
    head.SetConnected(1);
    head.status = STATUS_USED_BY_OTHER;

    CUsbDevice copy = head;
    ASSERT_NE(copy.nextInterface, nullptr);
    EXPECT_NE(copy.nextInterface.get(), head.nextInterface.get());
    EXPECT_EQ(std::string(copy.nextInterface->record.keyText), "if1");
    EXPECT_EQ(copy.nextInterface->connected, 1);
    EXPECT_EQ(copy.status, STATUS_USED_BY_OTHER);
    copy.nextInterface->SetConnected(0);
    EXPECT_EQ(head.nextInterface->connected, 1) << "the copy shares nothing";

    const CUsbDevice* node = head.nextInterface.get();
    CUsbDevice moved = std::move(head);
    EXPECT_EQ(moved.nextInterface.get(), node);
    // A node of its own chain moved onto the element replaces it whole.
    moved = std::move(*moved.nextInterface);
    EXPECT_EQ(std::string(moved.record.keyText), "if1");
    EXPECT_EQ(moved.nextInterface, nullptr);

    // A chain far longer than any listing must still copy and free without recursion.
    CUsbDevice longChain(MakeDevice({}));
    CUsbDevice* tail = &longChain;
    for (int i = 0; i < 200000; ++i) {
        tail->nextInterface = std::make_unique<CUsbDevice>();
        tail = tail->nextInterface.get();
    }
    CUsbDevice longCopy = longChain;
    longCopy = CUsbDevice();
    EXPECT_EQ(longCopy.nextInterface, nullptr);
}

TEST(UsbDeviceDefaults, NewElementIsZeroAbleToConnectAndUnmarked) {
    const CUsbDevice d;
    EXPECT_EQ(d.status, STATUS_ABLE_TO_CONNECT);
    EXPECT_EQ(d.connected, 0);
    EXPECT_EQ(d.present, 0);
    EXPECT_EQ(d.nextInterface, nullptr);
    const UsbDeviceRecord zero{};
    EXPECT_EQ(std::memcmp(&d.record, &zero, sizeof zero), 0);
}

struct DacCase {
    std::string product;
    bool dac;
};

TEST(UsbDeviceDisplayName, DacRuleIsACaseSensitiveSubstringOfTheProductName) {
    const std::string dacName = "Corvell Corporation Quillane USB DAC Amplifier";
    const DacCase cases[] = {
        {"KVL-RM220", true},
        {"Quillane KVL-RM220 amplifier", true},
        {"xKVL-RM220x", true},
        {"kvl-rm220", false},
        {"KVL-RM22", false},
        {"KVL RM220", false},
        {"USB Flash Disk", false},
        {"", false},
        // Unterminated 64-byte product name with the model string in its last bytes.
        {std::string(55, 'A') + "KVL-RM220", true},
        // The model string cut by the field's end.
        {std::string(56, 'A') + "KVL-RM220", false},
    };
    for (const DacCase& c : cases) {
        const CUsbDevice d(MakeDevice({.product = c.product}));
        EXPECT_EQ(d.IsDac(), c.dac) << c.product;
        const std::string expected = c.dac ? dacName : c.product.substr(0, 64);
        EXPECT_EQ(d.GetDisplayName(), expected) << c.product;
    }
}

TEST(UsbDeviceDisplayName, TextAfterTheTerminatorIsNotPartOfTheName) {
    UsbDeviceRecord r = MakeDevice({.product = "Disk"});
    std::memcpy(r.productName + 5, "KVL-RM220", 9);
    const CUsbDevice d(r);
    EXPECT_FALSE(d.IsDac());
    EXPECT_EQ(d.GetDisplayName(), "Disk");
}

}  // namespace
