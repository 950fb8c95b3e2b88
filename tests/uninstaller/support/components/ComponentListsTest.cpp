#include "uninstaller/support/components/ComponentLists.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComponentLine, FieldsAreSplitAsATokenizerDoesAndTheModeIgnoresCase) {
    const struct {
        const wchar_t* value;
        const wchar_t* name;
        const wchar_t* useName;
        ComponentMode mode;
    } cases[] = {
        {L"Kovrel;Kovrel Driver;UNINSTALL", L"Kovrel", L"Kovrel Driver", COMPONENT_MODE_UNINSTALL},
        {L";;Kovrel;;Kovrel Driver;;install;", L"Kovrel", L"Kovrel Driver", COMPONENT_MODE_INSTALL},
        {L"Svc;x;vcheck", L"Svc", L"x", COMPONENT_MODE_VCHECK},
        {L"Svc;x;ICheck", L"Svc", L"x", COMPONENT_MODE_ICHECK},
        {L"Svc;x;STOP", L"Svc", L"x", COMPONENT_MODE_STOP},
        {L"Svc;x;REMOVE", L"Svc", L"x", COMPONENT_MODE_NONE},
        {L"Svc;x", L"Svc", L"x", COMPONENT_MODE_NONE},
        {L"Svc", L"Svc", L"", COMPONENT_MODE_NONE},
        {L"A123456789B123456789C123456789D123456789E123456789F123456789G123456789;u;STOP",
         L"A123456789B123456789C123456789D123456789E123456789F123456789G12", L"u", COMPONENT_MODE_STOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ComponentEntry entry = {};
        entry.mode = COMPONENT_MODE_UNINSTALL;
        ParseComponentLine(c.value, &entry);
        EXPECT_STREQ(entry.name, c.name);
        EXPECT_STREQ(entry.useName, c.useName);
        EXPECT_EQ(entry.mode, c.mode);
    }
}

TEST(ComponentIniPath, NamesAndRelativePathsAreTakenInTheWorkFolder) {
    const struct {
        const wchar_t* componentIni;
        const wchar_t* path;
    } cases[] = {
        {L"Component.ini", L"D:\\Work\\Component.ini"},
        {L"sub\\Component.ini", L"D:\\Work\\sub\\Component.ini"},
        {L"E:\\Other\\Component.ini", L"E:\\Other\\Component.ini"},
        {L"\\\\server\\share\\Component.ini", L"\\\\server\\share\\Component.ini"},
        {L"\\Rooted\\Component.ini", L"\\Rooted\\Component.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.componentIni);
        wchar_t path[260] = {};
        ASSERT_EQ(ResolveComponentIniPath(L"D:\\Work\\Unflist.ini", c.componentIni, path, 260), 1);
        EXPECT_STREQ(path, c.path);
    }
    wchar_t small[20];
    EXPECT_EQ(ResolveComponentIniPath(L"D:\\Work\\Unflist.ini", L"Component.ini", small, 20), 0);
}

TEST(ComponentLists, EachKindIsReadUpToItsFirstGap) {
    TestFolder folder(L"unsupport_componentlists");
    folder.WriteFile(L"Unflist.ini",
                     "[COMPONENT]\r\n"
                     "DRIVER_01=Late;Kovrel Driver;UNINSTALL\r\n"
                     "SERVICE_00=First;x;UNINSTALL\r\nSERVICE_01=Second;;;STOP\r\nSERVICE_03=Beyond;x;STOP\r\n"
                     "FILE_00=Tool;x;INSTALL\r\n"
                     "[OTHER]\r\nDRIVER_00=Elsewhere;x;UNINSTALL\r\n");
    const std::wstring list = folder.Path(L"Unflist.ini");
    ComponentSet* set = AllocateRecords<ComponentSet>();
    ASSERT_NE(set, nullptr);

    ASSERT_EQ(LoadComponentLists(nullptr, set, L"COMPONENT", list.c_str(), L"Component.ini"), 1);
    EXPECT_EQ(set->driverCount, 0u);
    EXPECT_EQ(set->drivers, nullptr);
    ASSERT_EQ(set->serviceCount, 2u);
    EXPECT_STREQ(set->services[1].name, L"Second");
    EXPECT_STREQ(set->services[1].useName, L"STOP") << "an empty field is no field";
    EXPECT_EQ(set->services[1].mode, COMPONENT_MODE_NONE);
    ASSERT_EQ(set->fileCount, 1u);
    EXPECT_EQ(set->files[0].mode, COMPONENT_MODE_INSTALL);
    EXPECT_EQ(set->files[0].iniPath, folder.Path(L"Component.ini"));
    EXPECT_EQ(set->services[0].iniPath, folder.Path(L"Component.ini"));

    // Loading again replaces what the set held.
    ASSERT_EQ(LoadComponentLists(nullptr, set, L"OTHER", list.c_str(), L"C:\\x\\Component.ini"), 1);
    ASSERT_EQ(set->driverCount, 1u);
    EXPECT_STREQ(set->drivers[0].useName, L"x");
    EXPECT_STREQ(set->drivers[0].iniPath, L"C:\\x\\Component.ini");
    EXPECT_EQ(set->serviceCount, 0u);
    EXPECT_EQ(set->files, nullptr);

    EXPECT_EQ(LoadComponentLists(nullptr, set, nullptr, list.c_str(), L"Component.ini"), 0);
    EXPECT_EQ(LoadComponentLists(nullptr, nullptr, L"COMPONENT", list.c_str(), L"Component.ini"), 0);
    FreeComponentSet(set);
}

}  // namespace
