#include "uninstaller/app/firewall/SetupLibrary.h"

#include "base/Text.h"
#include "uninstaller/support/system/OsKind.h"
#include "uninstaller/support/system/Paths.h"

namespace {

wchar_t libraryFolder[MAX_PATH];

}  // namespace

const wchar_t* SetupLibraryName(uint16_t osKind, uint32_t osFlags) {
    if (osFlags & OSFLAG_64BIT) return L"_Setup64.dll";
    if (osKind < OS_WIN2000) return L"_Setupnt.dll";
    return L"_Setup.dll";
}

void SetSetupLibraryFolder(const wchar_t* folder) {
    libraryFolder[0] = 0;
    if (folder != nullptr) base::CopyText(libraryFolder, folder);
}

base::UniqueModule LoadSetupLibrary(const wchar_t* name, wchar_t* path, size_t pathCapacity, DWORD* error) {
    if (error != nullptr) *error = ERROR_SUCCESS;
    if (path == nullptr || pathCapacity == 0) {
        if (error != nullptr) *error = ERROR_INVALID_PARAMETER;
        return base::UniqueModule();
    }
    path[0] = 0;
    const bool folderFound =
        libraryFolder[0] != 0 ? base::CopyText(path, pathCapacity, libraryFolder) : GetModuleFolder(path, pathCapacity);
    // A cut folder or name would load some other file, so a path that does not fit
    // loads nothing.
    if (!folderFound || name == nullptr || AppendPath(path, pathCapacity, name) < 0) {
        path[0] = 0;
        if (error != nullptr) *error = ERROR_FILENAME_EXCED_RANGE;
        return base::UniqueModule();
    }
    base::UniqueModule library(::LoadLibraryW(path));
    if (!library && error != nullptr) *error = ::GetLastError();
    return library;
}
