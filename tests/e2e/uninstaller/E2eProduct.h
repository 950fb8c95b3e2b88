// The synthetic product that the end-to-end tests install into their Wine prefix and let
// Uninst.exe remove: files, folders, shortcuts, registry keys in both views, a running
// service, firewall entries, and decoys beside each of them that must survive. Also how
// the tests run the program and wait for its second stage.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

extern const std::wstring kRoot;     // C:\UnappE2E, holding the product and its decoys
extern const std::wstring kProduct;  // the product's folder, with Uninst.exe and its INI files
extern const std::wstring kLog;      // the uninstaller's log ([UNINSTALL] LOG)
extern const std::wstring kCallLog;  // the set-up library's call log
extern const std::wstring kCommonData;
extern const std::wstring kUninstallKey;
extern const std::wstring kNameSpaceKey;
extern const std::wstring kClassKey;
extern const std::wstring kFailRoot;  // the small product's root
extern const std::wstring kFailUninstallKey;
constexpr DWORD kProcessWaitMs = 180000;

std::wstring StartMenuFolder();
std::wstring StartMenuDecoy();
std::wstring DesktopLink();
// A file built beside the test program.
std::wstring BesideTests(const wchar_t* name);

// ---- The product ----

// The UiIni every product ships unless a test gives its own: the class name, the title and
// the caption of error boxes.
extern const wchar_t kUiIni[];

// Installs the product after removing whatever an earlier run left. `moreList` is added
// to the end of its ListIni.
void InstallProduct(const std::wstring& uiIni = kUiIni, const std::wstring& moreList = L"");
// A product of one file, file.txt, in kFailRoot, whose [FILE] list ends with `moreFiles`.
// Returns its folder.
std::wstring InstallSmallProduct(const std::wstring& moreFiles, const std::wstring& uiIni = kUiIni);
// Everything any phase installed, the service included.
void RemoveEverything();

std::vector<std::wstring> Decoys();
void ExpectDecoysIntact();
// Every listed file, folder, shortcut and key of the product is gone; the file in use by
// the service is left to the next start, renamed.
void ExpectProductRemoved();
// The service's program as it was renamed to wait for the next start; empty when none is.
std::wstring RenamedServiceProgram();
// Nothing of the product was touched.
void ExpectProductIntact();

// ---- Running the program ----

using Variables = std::vector<std::pair<std::wstring, std::wstring>>;

// Starts the program in its folder with additions to the environment; the process
// handle, or null.
HANDLE StartUninstaller(const std::wstring& program, const wchar_t* arguments, const Variables& variables);
// Waits for it (bounded) and closes the handle; the exit code, or -2 on time-out.
DWORD WaitForExitCode(HANDLE process);
// Both in one.
DWORD RunUninstaller(const std::wstring& program, const wchar_t* arguments, const Variables& variables);

// Every running Uninst.exe: the first stage and any second stage.
std::vector<DWORD> UninstallerProcessIds();
bool AnyUninstallerRuns();
int CountLines(const std::vector<std::wstring>& lines, const std::wstring& line);
// Each of `expected` stands exactly once among the log's lines.
void ExpectEachLoggedOnce(const std::vector<std::wstring>& log, std::initializer_list<std::wstring> expected);
// The second stage has ended once it has written its return line and its process is gone.
bool WaitForSecondStage();
std::vector<std::string> ReadCallLog();
// The copied program of the second stage, from the first stage's last hand-over line.
std::wstring SecondStageProgram();
