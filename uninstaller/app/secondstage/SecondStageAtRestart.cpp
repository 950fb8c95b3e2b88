#include "uninstaller/app/secondstage/SecondStageAtRestart.h"

#include "uninstaller/app/files/FolderRemoval.h"
#include "uninstaller/app/files/ListedFile.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/secondstage/SecondStage.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// One of the program's own files. Deleted at once rather than scheduled by its name where
// it can be: a session that only logs off leaves the restart for later, and the product
// installed again meanwhile would lose its own uninstaller or INI file of that name at
// the restart. For the same reason a file in use is renamed before it is scheduled.
bool DeleteOwnFile(const std::wstring& path) {
    DWORD code = ERROR_SUCCESS;
    std::wstring otherPath;
    const ListedFileResult result = DeleteListedFile(path.c_str(), nullptr, &code, &otherPath);
    LogPrint(L"  Delete %s", path);
    if (result == ListedFileResult::Deleted) return true;
    if (result == ListedFileResult::DeleteAtRestart) {
        if (!otherPath.empty()) LogPrint(L"    --> Renamed: %s", otherPath);
        LogPrint(L"    --> Delete at restart.");
        return true;
    }
    // Gone already is as good as deleted.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    LogPrint(L"    --> Error: 0x%08x", code);
    if (code == PATH_NOT_VERIFIED) LogNotVerified(otherPath);
    return false;
}

size_t Depth(const std::wstring& finalPath) { return std::count(finalPath.begin(), finalPath.end(), L'\\'); }

// The folders that the second stage's walks would remove, verified and held open, each
// once.
class FolderSchedule {
public:
    // The listed folder and its parents as RemoveFolderChain meets them: a listed folder
    // that is gone already lets the walk go on to its parents; a protected folder, one
    // reached through a link, a parent that is gone or will not open ends it. So does a
    // folder met before, whose parents were walked from there (a trailing backslash meets
    // the folder itself again, and the second stage's walk ends there too).
    void AddChain(const std::wstring& listed) {
        std::wstring path = listed;
        for (bool first = true;; first = false) {
            if (IsProtectedFolder(path.c_str())) {
                if (first) LogPrint(L"  %s (kept)", path);
                return;
            }
            auto folder = std::make_unique<VerifiedPath>();
            const DWORD code = folder->Open(path.c_str(), PathKind::Folder, 0);
            if (code == PATH_NOT_VERIFIED) {
                LogPrint(L"  %s (kept)", path);
                LogNotVerified(folder->FinalPath());
                return;
            }
            if (code == ERROR_SUCCESS) {
                if (Holds(folder->FinalPath())) return;
                folders_.push_back(std::move(folder));
            } else if (!first || (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)) {
                return;
            }
            const size_t cut = path.rfind(L'\\');
            if (cut == std::wstring::npos || cut == 0) return;
            path.resize(cut);
        }
    }

    // Windows carries out the deletions in the order they were asked for and deletes a
    // folder only when it is empty by then: a folder goes before every folder above it.
    void Schedule() {
        std::stable_sort(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
            return Depth(a->FinalPath()) > Depth(b->FinalPath());
        });
        for (const auto& folder : folders_) {
            const DWORD code = folder->DeleteAtRestart();
            LogPrint(L"  %s", folder->FinalPath());
            if (code == ERROR_SUCCESS)
                LogPrint(L"    --> Delete at restart.");
            else
                LogPrint(L"    --> Error: 0x%08x", code);
        }
    }

private:
    bool Holds(const std::wstring& finalPath) const {
        return std::any_of(folders_.begin(), folders_.end(),
                           [&](const auto& known) { return IsSameComparablePath(known->FinalPath(), finalPath); });
    }

    std::vector<std::unique_ptr<VerifiedPath>> folders_;
};

}  // namespace

bool LeaveSecondStageToRestart(const UninstallState* state) {
    if (state == nullptr || state->sectionNames == nullptr) return false;
    LogPrint(L"*** Session End Information ***");
    // The list is read before its file goes.
    FolderSchedule folders;
    for (const std::wstring& listed : ListedFolders(state)) folders.AddChain(listed);

    // The files before the folders that hold them.
    std::vector<std::wstring> ownFiles = {ProgramFilePath(), state->listIniPath};
    if (!IsSameFile(state->uiIniPath, state->listIniPath)) ownFiles.emplace_back(state->uiIniPath);
    bool allLeft = true;
    for (const std::wstring& file : ownFiles) allLeft &= DeleteOwnFile(file);
    folders.Schedule();
    return allLeft;
}
