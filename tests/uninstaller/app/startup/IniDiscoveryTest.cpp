#include "uninstaller/app/startup/IniDiscovery.h"

#include "AppTestSupport.h"
#include "StartupFixture.h"
#include "base/Format.h"
#include "base/Text.h"
#include "uninstaller/support/ini/MessageBoxes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const wchar_t* program;
    const wchar_t* uiIni;
};

class UiIniNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UiIniNameTest, CutsTwoTrailingCharactersUpToTheDigitNine) {
    wchar_t name[MAX_PATH] = {};
    ASSERT_TRUE(UiIniFileName(GetParam().program, name, MAX_PATH));
    EXPECT_STREQ(GetParam().uiIni, name);
}

INSTANTIATE_TEST_SUITE_P(Names, UiIniNameTest,
                         ::testing::Values(NameCase{L"Uninst01.exe", L"Uninst.ini"},
                                           NameCase{L"Setup-1.exe", L"Setup.ini"},  // '-' is below '9'
                                           NameCase{L"Remove.exe", L"Remove.ini"},
                                           NameCase{L"Setup9a.exe", L"Setup9a.ini"},
                                           NameCase{L"C:\\Program Files\\X1\\Uninst.exe", L"Uninst.ini"},
                                           NameCase{L"Uninst1.exe", L"Uninst1.ini"}));

TEST(LanguageCodes, PrimaryLanguageThenSublanguage) {
    wchar_t full[8];
    wchar_t shortCode[8];
    LanguageCodes(0x0409, full, shortCode);
    EXPECT_STREQ(L"0901", full);
    EXPECT_STREQ(L"09", shortCode);
    LanguageCodes(0x0411, full, shortCode);
    EXPECT_STREQ(L"1101", full);
    EXPECT_STREQ(L"11", shortCode);
}

struct LanguageCase {
    const char* name;
    const wchar_t* ini;
    const wchar_t* folder;
};

class PickLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PickLanguageTest, ChoosesTheFolderOfTheSystemLanguage) {
    TestFolder folder(L"unapp_language");
    const std::wstring ini = folder.Path(L"List.ini");
    WriteIniFile(ini, GetParam().ini);
    wchar_t chosen[MAX_PATH] = L"untouched";
    ASSERT_TRUE(PickLanguageFolder(ini.c_str(), 0x0409, chosen, MAX_PATH));
    EXPECT_STREQ(GetParam().folder, chosen) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PickLanguageTest,
    ::testing::Values(
        LanguageCase{"full code", L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;de;0701\nLANG_01=b;us;0901\n", L"us"},
        LanguageCase{"full code before an earlier short one",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;gb;09\nLANG_01=b;us;0901\n", L"us"},
        LanguageCase{"short code in the second pass",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;de;0701\nLANG_01=b;gb;09\n", L"gb"},
        LanguageCase{"codes compared without case",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;us;0901\n", L"us"},
        LanguageCase{"runs of separators count once",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;;us;;0901\n", L"us"},
        LanguageCase{"fewer than three fields skipped",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=us;0901\nLANG_01=b;x;0901\n", L"x"},
        LanguageCase{"an empty first value ends both passes",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_01=b;us;0901\n", L"en"},
        LanguageCase{"no match keeps the default",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=a;de;0701\n", L"en"},
        LanguageCase{"without SAL no language",
                     L"[LANGUAGE]\nDEFAULT=en\nLANG_00=b;us;0901\n", L""},
        LanguageCase{"without DEFAULT no language",
                     L"[UNINSTALL]\nSAL=1\n[LANGUAGE]\nLANG_00=b;us;0901\n", L""}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return "case" + std::to_string(info.index); });

// ---- Start-up of a program of the test's own ----

// The product's entry under the Uninstall key, with its InstallLocation, for one test.
class UninstallEntry {
public:
    explicit UninstallEntry(const std::wstring& location)
        : product_(base::Format(L"UnappStartup_%u", ::GetCurrentProcessId())),
          key_(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product_) {
        CreateKey(HKEY_LOCAL_MACHINE, key_);
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"InstallLocation", REG_SZ, location.c_str(),
                          static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    }
    ~UninstallEntry() { DeleteTree(HKEY_LOCAL_MACHINE, key_); }
    UninstallEntry(const UninstallEntry&) = delete;
    UninstallEntry& operator=(const UninstallEntry&) = delete;
    const std::wstring& Product() const { return product_; }

private:
    std::wstring product_;
    std::wstring key_;
};

class IniDiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        rtlMode = 0;
        ::SetProcessDefaultLayout(0);
    }
    LogCapture log_;
};

TEST_F(IniDiscoveryTest, FindsBothFilesBesideTheProgramWhenNoInstallLocationIsRecorded) {
    ProgramFolder program(L"unapp_beside", L"Uninst01.exe");
    WriteIniFile(program.Path(L"Uninst.ini"), L"[INFO]\nUNINSTLOG=List.ini\n[TITLE]\nTITLE=Product\n");
    WriteIniFile(program.Path(L"List.ini"),
                 base::Format(L"[UNINSTALL]\nREGISTKEY=UnappNoSuchProduct_%u\n", ::GetCurrentProcessId()));
    StartedState state(program.Module());
    ASSERT_EQ(0, state.Init("-s"));
    EXPECT_EQ(program.Path(L"Uninst.ini"), state->uiIniPath);
    EXPECT_EQ(program.Path(L"List.ini"), state->listIniPath);
    EXPECT_EQ(program.Path() + L"\\", state->workFolder);
    EXPECT_TRUE(log_.Contains(L"  XxfList.ini    : " + program.Path(L"List.ini")));
    EXPECT_FALSE(log_.Contains(L"*** Registry Information 1 ***"));
}

TEST_F(IniDiscoveryTest, TakesBothFilesFromTheInstallLocationWithTheLanguagesUiIni) {
    ProgramFolder program(L"unapp_moved_from", L"Uninst.exe");
    TestFolder location(L"unapp_moved_to");
    UninstallEntry entry(location.Path());
    const std::wstring& product = entry.Product();

    wchar_t full[8];
    wchar_t shortCode[8];
    LanguageCodes(::GetSystemDefaultLangID(), full, shortCode);
    WriteIniFile(program.Path(L"Uninst.ini"), L"[INFO]\nUNINSTLOG=List.ini\n[TITLE]\nTITLE=Old\n");
    WriteIniFile(program.Path(L"List.ini"), L"[UNINSTALL]\nREGISTKEY=" + product +
                                                L"\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=x;local;" + full + L"\n");
    WriteIniFile(location.Path(L"Uninst.ini"), L"[TITLE]\nTITLE=Before the copy\n");
    ::CreateDirectoryW(location.Path(L"local").c_str(), nullptr);
    WriteIniFile(location.Path(L"local\\Uninst.ini"), L"[TITLE]\nTITLE=Local\n");
    WriteIniFile(location.Path(L"List.ini"), L"[UNINSTALL]\nREGISTKEY=" + product + L"\n");

    StartedState state(program.Module());
    ASSERT_EQ(0, state.Init("-s"));
    EXPECT_EQ(location.Path(L"Uninst.ini"), state->uiIniPath);
    EXPECT_EQ(location.Path(L"List.ini"), state->listIniPath);
    EXPECT_EQ(location.Path() + L"\\", state->workFolder);
    wchar_t title[64] = {};
    ::GetPrivateProfileStringW(L"TITLE", L"TITLE", L"", title, 64, state->uiIniPath);
    EXPECT_STREQ(L"Local", title);
    EXPECT_TRUE(log_.Contains(L"  Language       : local"));
    const int heading = log_.Find(L"*** Registry Information 1 ***");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(L"  XxfList.ini : " + location.Path(L"List.ini"), log_.Lines()[heading + 1]);
    EXPECT_EQ(L"  Xxuninst.ini : " + location.Path(L"Uninst.ini"), log_.Lines()[heading + 2]);
}

TEST_F(IniDiscoveryTest, ALanguagesUiIniNeverReplacesAUiIniThatIsTheListIni) {
    ProgramFolder program(L"unapp_both_roles_from", L"Uninst.exe");
    TestFolder location(L"unapp_both_roles_to");
    UninstallEntry entry(location.Path());
    wchar_t full[8];
    wchar_t shortCode[8];
    LanguageCodes(::GetSystemDefaultLangID(), full, shortCode);
    const std::wstring both = L"[INFO]\nUNINSTLOG=Uninst.ini\n[TITLE]\nTITLE=Product\n[UNINSTALL]\nREGISTKEY=" +
                              entry.Product() + L"\nSAL=1\n[LANGUAGE]\nDEFAULT=en\nLANG_00=x;local;" + full +
                              L"\n[FILE]\nFILE_000=C:\\Product\\a.dll\n";
    WriteIniFile(program.Path(L"Uninst.ini"), both);
    WriteIniFile(location.Path(L"Uninst.ini"), both);
    ::CreateDirectoryW(location.Path(L"local").c_str(), nullptr);
    WriteIniFile(location.Path(L"local\\Uninst.ini"), L"[TITLE]\nTITLE=Local\n");

    StartedState state(program.Module());
    ASSERT_EQ(0, state.Init("-s"));
    EXPECT_EQ(location.Path(L"Uninst.ini"), state->listIniPath);
    EXPECT_EQ(state->listIniPath, std::wstring(state->uiIniPath));
    wchar_t value[64] = {};
    ::GetPrivateProfileStringW(L"FILE", L"FILE_000", L"", value, 64, state->listIniPath);
    EXPECT_STREQ(L"C:\\Product\\a.dll", value);
    ::GetPrivateProfileStringW(L"TITLE", L"TITLE", L"", value, 64, state->uiIniPath);
    EXPECT_STREQ(L"Product", value);
    EXPECT_TRUE(log_.Contains(L"  Language UiIni not copied: " + location.Path(L"Uninst.ini") + L" is the ListIni"));
}

TEST_F(IniDiscoveryTest, WithoutUiIniTheFixedBoxStopsTheRunOrIsLoggedWhenSilent) {
    ProgramFolder program(L"unapp_no_ui", L"Remove.exe");
    const std::wstring text = L"Uninstallation information is not found. Uninstallation is stopped.";
    {
        BoxRecorder boxes;
        StartedState state(program.Module());
        EXPECT_EQ(-1, state.Init(""));
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(text, boxes.Boxes()[0].text);
        EXPECT_EQ(L"Uninstall", boxes.Boxes()[0].caption);
        EXPECT_EQ(0x10030u, boxes.Boxes()[0].style);
    }
    BoxRecorder boxes;
    StartedState state(program.Module());
    EXPECT_EQ(-1, state.Init("-s"));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : " + text));
}

TEST_F(IniDiscoveryTest, TitleWithoutRegistKeyInTheMovedListIniShowsMessage00) {
    ProgramFolder program(L"unapp_no_key", L"Uninst.exe");
    TestFolder location(L"unapp_no_key_to");
    UninstallEntry entry(location.Path());
    WriteIniFile(program.Path(L"Uninst.ini"), L"[TITLE]\nTITLE=Product\n");
    WriteIniFile(program.Path(L"Unflist.ini"), L"[UNINSTALL]\nREGISTKEY=" + entry.Product() + L"\n");
    WriteIniFile(location.Path(L"Uninst.ini"),
                 L"[TITLE]\nTITLE=Product\n[ERROR]\nTITLE=Caption\nMESSAGE_00=No product key\n");
    WriteIniFile(location.Path(L"Unflist.ini"), L"[UNINSTALL]\nLOG=\n");
    BoxRecorder boxes;
    StartedState state(program.Module());
    EXPECT_EQ(-1, state.Init(""));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"No product key", boxes.Boxes()[0].text);
    EXPECT_EQ(L"Caption", boxes.Boxes()[0].caption);
    EXPECT_EQ(0x10030u, boxes.Boxes()[0].style);
    EXPECT_TRUE(log_.Contains(L"[MessageBox] : MESSAGE_00"));
}

TEST_F(IniDiscoveryTest, RightToLeftAppliesWithoutLanguageSelection) {
    ProgramFolder program(L"unapp_rtl", L"Uninst.exe");
    WriteIniFile(program.Path(L"Uninst.ini"), L"[TITLE]\nTITLE=Product\n");
    WriteIniFile(program.Path(L"Unflist.ini"),
                 base::Format(L"[UNINSTALL]\nREGISTKEY=UnappNoSuchProduct_%u\n[LANGUAGE]\nDEFAULT=he\nRTL=on\n",
                              ::GetCurrentProcessId()));
    StartedState state(program.Module());
    ASSERT_EQ(0, state.Init("-s"));
    EXPECT_EQ(1, rtlMode);
    EXPECT_TRUE(log_.Contains(L"  Language       : "));
}

TEST_F(IniDiscoveryTest, TheSecondStageFindsItsListIniBesideItWhateverFolderTheNameHolds) {
    // The first stage copied the ListIni beside the second stage under its file name alone.
    ProgramFolder program(L"unapp_second_list", L"Uninst.exe");
    WriteIniFile(program.Path(L"Uninst.ini"), L"[INFO]\nUNINSTLOG=lists\\more/List.ini\n");
    StartedState state(program.Module());
    // Not run from a folder of the first stage's making, so the stage itself refuses.
    EXPECT_EQ(-1, state.Init("-u -s"));
    EXPECT_EQ(program.Path(L"List.ini"), state->listIniPath);
}

TEST_F(IniDiscoveryTest, ALogValueAgainstThePathRulesRefusesTheRunBeforeItsFirstLine) {
    // The log is written with administrator rights: not even the header may go there.
    ProgramFolder program(L"unapp_hostile_log", L"Uninst.exe");
    const std::wstring value = program.Path(L"logs\\..\\..\\u.log");
    WriteIniFile(program.Path(L"Uninst.ini"), L"[TITLE]\nTITLE=Product\n");
    WriteIniFile(program.Path(L"Unflist.ini"), L"[UNINSTALL]\nREGISTKEY=Product\nLOG=" + value + L"\n");
    BoxRecorder boxes;
    StartedState state(program.Module());
    EXPECT_EQ(-1, state.Init("-s -dlog"));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GE(log_.Find(L"  Refused: " + program.Path(L"Unflist.ini") + L" [UNINSTALL] LOG=" + value +
                        L" : dots as a folder name"),
              0);
    EXPECT_EQ(-1, log_.Find(L"*** OS Information ***"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(value.c_str()));
}

struct HostileName {
    const wchar_t* uninstLog;
};

class HostileListIniNameTest : public IniDiscoveryTest, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileListIniNameTest, RefusesTheRunBeforeReadingTheList) {
    ProgramFolder program(L"unapp_hostile_name", L"Uninst.exe");
    WriteIniFile(program.Path(L"Uninst.ini"),
                 std::wstring(L"[TITLE]\nTITLE=Product\n[INFO]\nUNINSTLOG=") + GetParam().uninstLog + L"\n");
    BoxRecorder boxes;
    StartedState state(program.Module());
    EXPECT_EQ(-1, state.Init("-s"));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GE(log_.Find(L"  Refused: " + program.Path(L"Uninst.ini") + L" [INFO] UNINSTLOG=", true), 0);
}

const std::wstring kLongName = std::wstring(600, L'a') + L".ini";

INSTANTIATE_TEST_SUITE_P(Names, HostileListIniNameTest,
                         ::testing::Values(HostileName{L"..\\List.ini"}, HostileName{L"C:\\Windows\\win.ini"},
                                           HostileName{L"\\List.ini"}, HostileName{L"*.ini"},
                                           HostileName{L"List.ini:stream"}, HostileName{kLongName.c_str()},
                                           HostileName{L"lists\\Uninst.ini"}));

}  // namespace
