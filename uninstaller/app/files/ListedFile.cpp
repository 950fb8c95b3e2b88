#include "uninstaller/app/files/ListedFile.h"

#include "base/Format.h"
#include "uninstaller/app/files/VerifiedPath.h"
#include "uninstaller/app/validation/PathRules.h"

namespace {

// Gives a file in use a unique name in its own folder (a running image can be renamed);
// false when it keeps its name.
bool RenameInUse(VerifiedPath& file) {
    const std::wstring name = FileNamePart(file.FinalPath().c_str());
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const std::wstring unique = base::Format(L"%s.%u-%u-%u.del", name, ::GetCurrentProcessId(),
                                                 static_cast<unsigned>(::GetTickCount64() & 0xffffffu), attempt);
        const DWORD renamed = file.RenameInFolder(unique);
        if (renamed == ERROR_SUCCESS) return true;
        if (renamed != ERROR_ALREADY_EXISTS && renamed != ERROR_FILE_EXISTS) break;
    }
    return false;
}

// Leaves a file in use to the next start, renamed where it can be.
ListedFileResult LeaveToRestart(VerifiedPath& file, bool mayRename, std::wstring* otherPath) {
    const std::wstring name = FileNamePart(file.FinalPath().c_str());
    const bool renamed = mayRename && RenameInUse(file);
    if (file.DeleteAtRestart() != ERROR_SUCCESS) {
        if (renamed) file.RenameInFolder(name);
        file.RestoreAttributes();
        return ListedFileResult::Failed;
    }
    if (otherPath && renamed) *otherPath = file.FinalPath();
    return ListedFileResult::DeleteAtRestart;
}

}  // namespace

KeptFiles::KeptFiles(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        paths_.push_back(ComparablePath(path.c_str()));
        BY_HANDLE_FILE_INFORMATION info;
        if (path.empty() || !ReadFileIdentity(path.c_str(), &info)) continue;
        identities_.push_back(info);
        hasOtherNames_ |= info.nNumberOfLinks > 1;
    }
}

bool KeptFiles::IsNamedBy(const wchar_t* path) const {
    const std::wstring comparable = ComparablePath(path);
    for (const std::wstring& kept : paths_) {
        if (IsSameComparablePath(comparable, kept)) return true;
    }
    return false;
}

bool KeptFiles::Holds(const VerifiedPath& file) const {
    // A verified file's final path is its one name on a local volume, whatever spelling
    // reached it. Through a share it has another, and a hard link is another name of the
    // same file: only then is the identity asked for, which costs the system calls.
    if (IsNamedBy(file.FinalPath().c_str())) return true;
    const bool throughShare = file.FinalPath().rfind(L"\\\\", 0) == 0;
    if (identities_.empty() || (!hasOtherNames_ && !throughShare)) return false;
    const ULONGLONG size = file.Size();
    bool sameSize = false;
    for (const BY_HANDLE_FILE_INFORMATION& kept : identities_)
        sameSize |= (static_cast<ULONGLONG>(kept.nFileSizeHigh) << 32 | kept.nFileSizeLow) == size;
    BY_HANDLE_FILE_INFORMATION info;
    if (!sameSize || !::GetFileInformationByHandle(file.Handle(), &info)) return false;
    for (const BY_HANDLE_FILE_INFORMATION& kept : identities_) {
        if (IsSameIdentity(info, kept)) return true;
    }
    return false;
}

ListedFileResult DeleteListedFile(const wchar_t* path, const KeptFiles* kept, DWORD* error,
                                  std::wstring* otherPath) {
    if (error) *error = ERROR_SUCCESS;
    if (otherPath) otherPath->clear();
    if (kept != nullptr && kept->IsNamedBy(path)) return ListedFileResult::Kept;
    VerifiedPath file;
    DWORD code = file.Open(path, PathKind::File, DELETE | FILE_WRITE_ATTRIBUTES);
    bool heldOpen = false;
    if (code == ERROR_SHARING_VIOLATION) {
        // Held open by someone who does not let it go: it cannot go now, nor be renamed,
        // but it can be verified without asking for deletion, and left to the next start.
        heldOpen = true;
        code = file.Open(path, PathKind::File, FILE_WRITE_ATTRIBUTES);
    }
    if (code == PATH_NOT_VERIFIED && otherPath) *otherPath = file.FinalPath();
    if (code != ERROR_SUCCESS) {
        if (error) *error = code;
        return ListedFileResult::Failed;
    }
    if (kept != nullptr && kept->Holds(file)) return ListedFileResult::Kept;
    code = heldOpen ? ERROR_SHARING_VIOLATION : file.Delete();
    if (code == ERROR_SUCCESS) return ListedFileResult::Deleted;
    if (error) *error = code;
    // Opened for deletion and still refused: a running program's image, which Windows
    // does not delete while it is mapped. A file whose ACL refuses us does not open.
    if (heldOpen || code == ERROR_ACCESS_DENIED) return LeaveToRestart(file, !heldOpen, otherPath);
    // What stays is as it was.
    file.RestoreAttributes();
    return ListedFileResult::Failed;
}
