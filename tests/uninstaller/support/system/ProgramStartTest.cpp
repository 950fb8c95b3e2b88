// What the removal starts for a listed program or document: an .exe itself, any other file
// by its type's open command in the machine's classes only, and nothing the user's
// classes or variables name.
#include "uninstaller/support/system/ProgramStart.h"

#include "RecordedCreations.h"
#include "TestFileType.h"
#include "TestFolder.h"
#include "base/Format.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

class ProgramStartTest : public ::testing::Test {
protected:
    ProgramStartTest() {
        // A program of the product's for the classes' commands to name, and a decoy that
        // the user's own classes name.
        folder_.WriteFile(L"viewer.exe", "viewer");
        folder_.WriteFile(L"decoy.exe", "decoy");
    }

    // A file type of this test run: ".zvd<pid><tag>".
    static std::wstring Type(const wchar_t* tag) { return base::Format(L".zvd%u%s", ::GetCurrentProcessId(), tag); }
    std::wstring Viewer() const { return folder_.Path(L"viewer.exe"); }
    std::wstring Decoy() const { return folder_.Path(L"decoy.exe"); }

    TestFolder folder_{L"unsupport_program_start"};
    // Every creation is refused, so that nothing runs.
    RecordedCreations creations_;
    // The user's "exefile", as an unelevated program can write it: never asked for an .exe.
    TestFileType userExe_{HKEY_CURRENT_USER, L".exe", L"exefile", L"\"" + Decoy() + L"\" \"%1\" %*"};
};

TEST_F(ProgramStartTest, EachKindOfFileStartsWhatTheMachineSays) {
    const std::wstring machine = Type(L"m");
    const std::wstring userOnly = Type(L"u");
    TestFileType machineType(HKEY_LOCAL_MACHINE, machine, L"ZvMachineDoc" + machine, L"\"" + Viewer() + L"\" /open \"%1\" %*");
    TestFileType userPart(HKEY_CURRENT_USER, machine, L"ZvUserDoc" + machine, L"\"" + Decoy() + L"\" \"%1\"");
    TestFileType userType(HKEY_CURRENT_USER, userOnly, L"ZvUserDoc" + userOnly, L"\"" + Decoy() + L"\" \"%1\"");
    const std::wstring bare = Type(L"b");
    TestFileType bareType(HKEY_LOCAL_MACHINE, bare, L"ZvBare" + bare, L"viewer.exe %1");
    const std::wstring noFile = Type(L"n");
    TestFileType noFileType(HKEY_LOCAL_MACHINE, noFile, L"ZvNoFile" + noFile, L"\"" + Viewer() + L"\" /new");
    const std::wstring delegated = Type(L"x");
    TestFileType delegatedType(HKEY_LOCAL_MACHINE, delegated, L"ZvDelegated" + delegated, L"\"" + Viewer() + L"\" \"%1\"");
    delegatedType.SetCommandValue(L"DelegateExecute", L"{00000000-0000-0000-0000-000000000001}");
    // Batch files as Windows registers them; this machine may not.
    TestFileType batch(HKEY_LOCAL_MACHINE, L".cmd", L"cmdfile", L"\"%1\" %*");

    const std::wstring cmd = SystemFolder() + L"\\cmd.exe";
    const struct {
        const char* what;
        std::wstring file;
        const wchar_t* parameters;
        ProgramStartResult result;
        std::wstring application;  // empty: nothing is created
        std::wstring commandLine;
    } cases[] = {
        {"an .exe itself, quoted", folder_.Path(L"tool.exe"), L"-a b", ProgramStartResult::Failed,
         folder_.Path(L"tool.exe"), L"\"" + folder_.Path(L"tool.exe") + L"\" -a b"},
        {"an .exe without parameters", folder_.Path(L"TOOL.EXE"), nullptr, ProgramStartResult::Failed,
         folder_.Path(L"TOOL.EXE"), L"\"" + folder_.Path(L"TOOL.EXE") + L"\""},
        {"a document by the machine's class", folder_.Path(L"doc") + machine, L"-x", ProgramStartResult::Failed,
         Viewer(), L"\"" + Viewer() + L"\" /open \"" + folder_.Path(L"doc") + machine + L"\" -x"},
        {"a command that names its program without a full path", folder_.Path(L"doc") + bare, nullptr,
         ProgramStartResult::NoProgram, L"", L""},
        {"a command without the file gets it at its end", folder_.Path(L"doc") + noFile, L"-x",
         ProgramStartResult::Failed, Viewer(), L"\"" + Viewer() + L"\" /new \"" + folder_.Path(L"doc") + noFile + L"\""},
        {"a batch file in the command interpreter, without AutoRun", folder_.Path(L"stop.cmd"), L"-dlogout",
         ProgramStartResult::Failed, cmd,
         L"\"" + cmd + L"\" /d /s /c \"\"" + folder_.Path(L"stop.cmd") + L"\" -dlogout\""},
        {"a type only the user's classes know", folder_.Path(L"doc") + userOnly, nullptr, ProgramStartResult::NoProgram,
         L"", L""},
        {"a type no classes know", folder_.Path(L"doc.zvnothing"), nullptr, ProgramStartResult::NoProgram, L"", L""},
        {"a command handed to a COM object", folder_.Path(L"doc") + delegated, nullptr, ProgramStartResult::NoProgram,
         L"", L""},
        {"a file that is not there", folder_.Path(L"gone.exe"), nullptr, ProgramStartResult::NotThere, L"", L""},
        {"a folder that is not there", folder_.Path(L"gone\\tool.exe"), nullptr, ProgramStartResult::NotThere, L"",
         L""},
        {"a folder", folder_.Path(L"sub.exe"), nullptr, ProgramStartResult::NoProgram, L"", L""},
    };
    ::CreateDirectoryW(folder_.Path(L"sub.exe").c_str(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.result != ProgramStartResult::NotThere && ::GetFileAttributesW(c.file.c_str()) == INVALID_FILE_ATTRIBUTES)
            ::CloseHandle(::CreateFileW(c.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        creations_.Clear();
        const ProgramStart start = StartProgram(c.file.c_str(), c.parameters, SW_SHOWNA);
        const std::vector<RecordedCreations::Creation>& creations = creations_.Creations();
        EXPECT_EQ(c.result, start.result);
        if (c.application.empty()) {
            EXPECT_TRUE(creations.empty());
            continue;
        }
        ASSERT_EQ(1u, creations.size());
        EXPECT_EQ(ERROR_CANCELLED, start.error);
        EXPECT_EQ(base::WideToUtf8(c.application), base::WideToUtf8(creations[0].application));
        EXPECT_EQ(base::WideToUtf8(c.commandLine), base::WideToUtf8(creations[0].commandLine));
        EXPECT_EQ(base::WideToUtf8(folder_.Path()), base::WideToUtf8(creations[0].folder));
        EXPECT_EQ(SW_SHOWNA, creations[0].show);
    }
}

TEST_F(ProgramStartTest, TheMachinesCommandIsFilledAndExpandedWithTheMachinesVariables) {
    const std::wstring quotedless = Type(L"q");
    TestFileType quotedlessType(HKEY_LOCAL_MACHINE, quotedless, L"ZvPlain" + quotedless,
                                L"\"" + Viewer() + L"\" %1 %* %% %2 %W");
    // A program in the machine's temporary folder, named through TEMP, while this process
    // has the user's own TEMP, as HKCU\Environment gives it, with a decoy there.
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring name = base::Format(L"unsupport_viewer_%u.exe", ::GetCurrentProcessId());
    const std::wstring machineViewer = std::wstring(windows) + L"\\temp\\" + name;
    ASSERT_TRUE(::CopyFileW(Viewer().c_str(), machineViewer.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(Viewer().c_str(), folder_.Path(name).c_str(), FALSE));
    const std::wstring expandable = Type(L"e");
    TestFileType expandableType(HKEY_LOCAL_MACHINE, expandable, L"ZvExpand" + expandable, L"%TEMP%\\" + name + L" %1",
                                true);
    wchar_t saved[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TEMP", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"TEMP", folder_.Path().c_str());

    const std::wstring spaced = folder_.Path(L"my doc") + quotedless;
    const std::wstring plain = folder_.Path(L"doc") + expandable;
    for (const std::wstring& file : {spaced, plain})
        ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    StartProgram(spaced.c_str(), L"-p", SW_SHOW);
    StartProgram(plain.c_str(), nullptr, SW_SHOW);
    ::SetEnvironmentVariableW(L"TEMP", saved);
    ::DeleteFileW(machineViewer.c_str());
    const std::vector<RecordedCreations::Creation>& creations = creations_.Creations();

    ASSERT_EQ(2u, creations.size());
    EXPECT_EQ(base::WideToUtf8(L"\"" + Viewer() + L"\" \"" + spaced + L"\" -p %  " + folder_.Path()),
              base::WideToUtf8(creations[0].commandLine));
    EXPECT_EQ(0, _wcsicmp(machineViewer.c_str(), creations[1].application.c_str()))
        << base::WideToUtf8(creations[1].application);
    EXPECT_EQ(0, _wcsicmp((machineViewer + L" " + plain).c_str(), creations[1].commandLine.c_str()))
        << base::WideToUtf8(creations[1].commandLine);
}

TEST_F(ProgramStartTest, AProgramInADriveRootStartsInTheRoot) {
    // A bare "C:" would name whatever folder is current on drive C.
    const std::wstring program = base::Format(L"C:\\unsupport_root_%u.exe", ::GetCurrentProcessId());
    ::CloseHandle(::CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    StartProgram(program.c_str(), nullptr, SW_SHOW);
    ::DeleteFileW(program.c_str());
    ASSERT_EQ(1u, creations_.Creations().size());
    EXPECT_EQ("C:\\", base::WideToUtf8(creations_.Creations()[0].folder));
}

}  // namespace
