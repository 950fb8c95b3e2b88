// Times the uninstaller's removal of a product of 2,000 files in 200 folders and 500
// registry values (50 keys of 10 values) against the same deletions made by a plain loop
// of raw Win32 calls, and prints the ratio. The uninstaller runs as it does behind its
// wizard: the removal worker on its own thread, showing every file on a progress page,
// with the prescribed pauses (after every key, file and folder) turned off through their
// setting. Both sides start from the same freshly built product, one right after the
// other in each round, and the medians of a few rounds are reported: the ratio is the
// median of the rounds' ratios, which a slow moment of a shared machine moves least.
#include "base/Format.h"
#include "uninstaller/app/Resource.h"
#include "uninstaller/app/startup/Startup.h"
#include "uninstaller/app/wizard/WizardMessages.h"
#include "uninstaller/app/worker/RemovalWorker.h"
#include "uninstaller/app/worker/StepPauses.h"
#include "uninstaller/support/system/OsKind.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 10;
constexpr int kKeys = 50;
constexpr int kValuesPerKey = 10;
constexpr int kRounds = 7;
const std::wstring kKeyRoot = L"Software\\UnappBench";

std::wstring Root() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return base::Format(L"%sunapp_bench_%u", temp, ::GetCurrentProcessId());
}

std::wstring FolderPath(int folder) { return base::Format(L"%s\\Product\\dir%03d", Root(), folder); }
std::wstring FilePath(int folder, int file) { return base::Format(L"%s\\file%02d.dat", FolderPath(folder), file); }
std::wstring KeyPath(int key) { return base::Format(L"%s\\Product\\Key%02d", kKeyRoot, key); }

void WriteUtf16(const std::wstring& path, const std::wstring& text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::wstring content = L"\xFEFF" + text;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(file);
}

void BuildProduct() {
    ::CreateDirectoryW((Root() + L"\\Product").c_str(), nullptr);
    for (int folder = 0; folder < kFolders; ++folder) {
        ::CreateDirectoryW(FolderPath(folder).c_str(), nullptr);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            HANDLE handle = ::CreateFileW(FilePath(folder, file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                          nullptr);
            DWORD written = 0;
            ::WriteFile(handle, "product data", 12, &written, nullptr);
            ::CloseHandle(handle);
        }
    }
    for (int key = 0; key < kKeys; ++key) {
        HKEY created = nullptr;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          nullptr, &created, nullptr);
        for (int value = 0; value < kValuesPerKey; ++value) {
            const std::wstring name = base::Format(L"Value%02d", value);
            const DWORD data = static_cast<DWORD>(value);
            ::RegSetValueExW(created, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
        }
        ::RegCloseKey(created);
    }
}

// The ListIni naming every file, folder and key of the product.
void WriteLists() {
    std::wstring list = L"[FILE]\r\n";
    int index = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file)
            list += base::Format(L"FILE_%03d=%s\r\n", index++, FilePath(folder, file));
    }
    list += L"[PATH]\r\n";
    for (int folder = 0; folder < kFolders; ++folder)
        list += base::Format(L"PATH_%03d=%s\r\n", folder, FolderPath(folder));
    list += L"[APPLICATION]\r\n";
    for (int key = 0; key < kKeys; ++key) list += base::Format(L"REG_%03d=HLM;%s\\*.*\r\n", key, KeyPath(key));
    WriteUtf16(Root() + L"\\Unflist.ini", list);
    WriteUtf16(Root() + L"\\Uninst.ini", L"[LABEL]\r\nUNINSTALL_03=Deleting %s\r\n[ERROR]\r\nTITLE=Bench\r\n");
}

void RemoveLeftovers() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyRoot.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) ==
        ERROR_SUCCESS) {
        ::RegDeleteTreeW(key, nullptr);
        ::RegCloseKey(key);
    }
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) ::DeleteFileW(FilePath(folder, file).c_str());
        ::RemoveDirectoryW(FolderPath(folder).c_str());
    }
    ::RemoveDirectoryW((Root() + L"\\Product").c_str());
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The removal worker behind a progress page, until its end message; negative when the
// removal could not run or failed, so that no time is reported for it.
double TimeUninstaller() {
    UninstallState state = {};
    DWORD flags = 0;
    state.osKind = GetOsKind(&flags);
    state.osFlags = flags;
    state.instance = ::GetModuleHandleW(nullptr);
    state.runFlags = RUNFLAG_SILENT;
    InitSectionNames(&state);
    wcscpy(state.listIniPath, (Root() + L"\\Unflist.ini").c_str());
    wcscpy(state.uiIniPath, (Root() + L"\\Uninst.ini").c_str());
    // The page is a child of the frame, as in the program; neither is shown.
    HWND frame = ::CreateDialogParamW(state.instance, MAKEINTRESOURCEW(IDD_WIZARD_FRAME), nullptr, PageProc, 0);
    HWND page = ::CreateDialogParamW(state.instance, MAKEINTRESOURCEW(IDD_PROGRESS_PAGE), frame, PageProc, 0);
    if (frame == nullptr || page == nullptr) {
        std::fprintf(stderr, "the progress page cannot be made: %lu (is there a display?)\n", ::GetLastError());
        if (frame != nullptr) ::DestroyWindow(frame);
        ExitUninstaller(&state, 0);
        return -1;
    }
    WorkerContext context;

    const auto start = std::chrono::steady_clock::now();
    HANDLE thread = StartUninstallThread(page, &state, &context);
    if (thread == nullptr) {
        // No end message would ever come.
        std::fprintf(stderr, "the removal worker cannot be started: %lu\n", ::GetLastError());
        ::DestroyWindow(frame);
        ExitUninstaller(&state, 0);
        return -1;
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_WORKER_DONE || message.message == WM_WORKER_FAILED) break;
        ::DispatchMessageW(&message);
    }
    const double seconds = Seconds(start);
    const bool removed = message.message == WM_WORKER_DONE;
    if (!removed) std::fprintf(stderr, "the removal failed\n");

    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    ::DestroyWindow(frame);
    ExitUninstaller(&state, 0);
    return removed ? seconds : -1;
}

// The same deletions, one raw call each.
double TimeRawCalls() {
    const auto start = std::chrono::steady_clock::now();
    for (int key = 0; key < kKeys; ++key) {
        HKEY opened = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyPath(key).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                            &opened) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(opened, nullptr);
            ::RegCloseKey(opened);
            ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, KeyPath(key).c_str(), KEY_WOW64_64KEY, 0);
        }
    }
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) ::DeleteFileW(FilePath(folder, file).c_str());
    }
    for (int folder = kFolders - 1; folder >= 0; --folder) ::RemoveDirectoryW(FolderPath(folder).c_str());
    return Seconds(start);
}

void RemoveLists() {
    ::DeleteFileW((Root() + L"\\Unflist.ini").c_str());
    ::DeleteFileW((Root() + L"\\Uninst.ini").c_str());
    ::RemoveDirectoryW(Root().c_str());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    SetStepPausesEnabled(false);
    RemoveLeftovers();
    ::CreateDirectoryW(Root().c_str(), nullptr);
    WriteLists();
    std::vector<double> uninstaller;
    std::vector<double> raw;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        BuildProduct();
        const double seconds = TimeUninstaller();
        RemoveLeftovers();
        if (seconds < 0) {
            RemoveLists();
            return 1;
        }
        uninstaller.push_back(seconds);
        BuildProduct();
        raw.push_back(TimeRawCalls());
        RemoveLeftovers();
        ratios.push_back(uninstaller.back() / raw.back());
    }
    std::printf("Removing %d files, %d folders and %d registry values (median of %d rounds):\n",
                kFolders * kFilesPerFolder, kFolders, kKeys * kValuesPerKey, kRounds);
    std::printf("  uninstaller (pauses off): %8.3f s\n", Median(uninstaller));
    std::printf("  raw Win32 calls:          %8.3f s\n", Median(raw));
    std::printf("  ratio:                    %8.2f x\n", Median(ratios));
    RemoveLists();
    return 0;
}
