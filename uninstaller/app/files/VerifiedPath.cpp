#include "uninstaller/app/files/VerifiedPath.h"

#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/validation/PathRules.h"
#include "uninstaller/support/log/Log.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

DWORD OpenCall(const wchar_t* path, DWORD access, DWORD flags, HANDLE* file) {
    *file = ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          flags, nullptr);
    return *file != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : ::GetLastError();
}

DWORD SetInformationCall(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info, DWORD size) {
    return ::SetFileInformationByHandle(file, type, info, size) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD DeleteAtRestartCall(const wchar_t* path) {
    return ::MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? ERROR_SUCCESS : ::GetLastError();
}

const VerifiedPathApi kSystemApi = {OpenCall, FinalPathOf, SetInformationCall, DeleteAtRestartCall};
VerifiedPathApi g_api = kSystemApi;

std::wstring LongForm(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.assign(length, 0);
    }
    return {};
}

// The long form of a folder, ending in a separator. A list names many files in few
// folders, and asking for a long form reads every folder on the way: the last answer is
// kept. A stale answer cannot verify a wrong path: it is compared with where the system
// really went, and a mismatch asks again. Kept for the process, not a thread: with this
// run time a thread_local that has a destructor corrupts the heap when a thread started
// by CreateThread (the removal worker) ends while another thread allocates.
std::wstring LongFolderForm(const std::wstring& folder) {
    static std::mutex lock;
    static std::wstring asked;
    static std::wstring answer;
    const std::lock_guard<std::mutex> hold(lock);
    if (folder != asked) {
        asked = folder;
        answer = LongForm(folder);
        if (!answer.empty() && answer.back() != L'\\') answer += L'\\';
    }
    return answer;
}

// Whether `reached`, a final path, is the long full form of `path`.
bool IsLongFormOf(const wchar_t* path, const std::wstring& reached) {
    const std::wstring full = ComparablePath(path);
    if (IsSameComparablePath(full, reached)) return true;
    // A short (8.3) name on the way, or one of the case-insensitive spellings the list gave.
    const size_t cut = full.rfind(L'\\');
    if (cut == std::wstring::npos) return false;
    const std::wstring& folder = LongFolderForm(full.substr(0, cut + 1));
    if (!folder.empty() && IsSameComparablePath(folder + full.substr(cut + 1), reached)) return true;
    return IsSameComparablePath(LongForm(full), reached);
}

}  // namespace

void SetVerifiedPathApi(const VerifiedPathApi* api) {
    g_api = kSystemApi;
    if (api == nullptr) return;
    if (api->open) g_api.open = api->open;
    if (api->finalPath) g_api.finalPath = api->finalPath;
    if (api->setInformation) g_api.setInformation = api->setInformation;
    if (api->deleteAtRestart) g_api.deleteAtRestart = api->deleteAtRestart;
}

DWORD VerifiedPath::Open(const wchar_t* path, PathKind kind, DWORD access) {
    Close();
    kind_ = kind;
    finalPath_.clear();
    basic_ = {};
    attributesRead_ = false;
    attributesChanged_ = false;
    if (path == nullptr || *path == 0) return ERROR_INVALID_NAME;
    // Without backup semantics a folder does not open: DeleteFileW does not delete one.
    // (With them, a process that has enabled the restore privilege would also pass over
    // a file's ACL.)
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (kind == PathKind::File ? 0 : FILE_FLAG_BACKUP_SEMANTICS);
    HANDLE opened = INVALID_HANDLE_VALUE;
    const DWORD code = g_api.open(path, access | FILE_READ_ATTRIBUTES, flags, &opened);
    if (code != ERROR_SUCCESS) return code;
    handle_.Reset(opened);
    finalPath_ = g_api.finalPath(opened);
    if (finalPath_.empty() || !IsLongFormOf(path, finalPath_)) {
        handle_.Close();
        return PATH_NOT_VERIFIED;
    }
    if (kind == PathKind::File) return ERROR_SUCCESS;
    if (!ReadAttributes()) {
        const DWORD error = ::GetLastError();
        Close();
        return error;
    }
    if (kind == PathKind::Folder && !IsFolder()) {
        Close();
        return ERROR_DIRECTORY;
    }
    return ERROR_SUCCESS;
}

void VerifiedPath::Close() { handle_.Close(); }

bool VerifiedPath::ReadAttributes() const {
    if (!attributesRead_ && handle_)
        attributesRead_ = ::GetFileInformationByHandleEx(handle_.Get(), FileBasicInfo, &basic_, sizeof(basic_)) != FALSE;
    return attributesRead_;
}

bool VerifiedPath::IsFolder() const {
    // A file was opened as one that cannot be a folder.
    if (kind_ == PathKind::File) return false;
    return ReadAttributes() && (basic_.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ULONGLONG VerifiedPath::Size() const {
    FILE_STANDARD_INFO standard = {};
    if (!handle_ || !::GetFileInformationByHandleEx(handle_.Get(), FileStandardInfo, &standard, sizeof(standard)))
        return 0;
    return static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
}

DWORD VerifiedPath::SetAttributes(DWORD attributes) {
    // Times of zero are left as they are.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return g_api.setInformation(handle_.Get(), FileBasicInfo, &basic, sizeof(basic));
}

bool VerifiedPath::MakeWritable() {
    if (attributesChanged_ || IsFolder() || !ReadAttributes() || !(basic_.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return false;
    attributesChanged_ = SetAttributes(basic_.FileAttributes & ~FILE_ATTRIBUTE_READONLY) == ERROR_SUCCESS;
    return attributesChanged_;
}

void VerifiedPath::RestoreAttributes() {
    if (attributesChanged_ && handle_ && SetAttributes(basic_.FileAttributes) == ERROR_SUCCESS)
        attributesChanged_ = false;
}

DWORD VerifiedPath::Delete() {
    if (!handle_) return ERROR_INVALID_HANDLE;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    DWORD code = g_api.setInformation(handle_.Get(), FileDispositionInfo, &disposition, sizeof(disposition));
    // Windows refuses to delete a read-only file; only a refusal asks for the attributes.
    if (code == ERROR_ACCESS_DENIED && MakeWritable())
        code = g_api.setInformation(handle_.Get(), FileDispositionInfo, &disposition, sizeof(disposition));
    return code;
}

DWORD VerifiedPath::DeleteAtRestart() {
    if (!handle_) return ERROR_INVALID_HANDLE;
    // Nor does it delete a read-only file at its next start.
    MakeWritable();
    return g_api.deleteAtRestart(WithLongPathPrefix(finalPath_).c_str());
}

DWORD VerifiedPath::RenameInFolder(const std::wstring& name) {
    if (!handle_) return ERROR_INVALID_HANDLE;
    // The full path of the verified folder: a folder that holds an open file cannot be
    // renamed or replaced meanwhile.
    const std::wstring renamed = finalPath_.substr(0, finalPath_.rfind(L'\\') + 1) + name;
    const std::wstring target = WithLongPathPrefix(renamed);
    const size_t bytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.c_str(), bytes);
    const DWORD code =
        g_api.setInformation(handle_.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
    if (code == ERROR_SUCCESS) finalPath_ = renamed;
    return code;
}

namespace {

DWORD DeleteVerified(const wchar_t* path, PathKind kind, std::wstring* reached) {
    VerifiedPath entry;
    DWORD code = entry.Open(path, kind, kind == PathKind::File ? DELETE | FILE_WRITE_ATTRIBUTES : DELETE);
    if (code == PATH_NOT_VERIFIED && reached != nullptr) *reached = entry.FinalPath();
    if (code != ERROR_SUCCESS) return code;
    code = entry.Delete();
    if (code != ERROR_SUCCESS) entry.RestoreAttributes();
    return code;
}

}  // namespace

DWORD DeleteVerifiedFile(const wchar_t* path, std::wstring* reached) {
    return DeleteVerified(path, PathKind::File, reached);
}

DWORD DeleteVerifiedFolder(const wchar_t* path, std::wstring* reached) {
    return DeleteVerified(path, PathKind::Folder, reached);
}

DWORD ScheduleVerifiedPath(const wchar_t* path, std::wstring* reached) {
    VerifiedPath entry;
    const DWORD code = entry.Open(path, PathKind::Any, FILE_WRITE_ATTRIBUTES);
    if (code == PATH_NOT_VERIFIED && reached != nullptr) *reached = entry.FinalPath();
    return code == ERROR_SUCCESS ? entry.DeleteAtRestart() : code;
}

void LogNotVerified(const std::wstring& reached) {
    if (reached.empty())
        LogPrint(L"    --> Kept: where it lies cannot be told.");
    else
        LogPrint(L"    --> Reached through a link: %s", reached);
}
