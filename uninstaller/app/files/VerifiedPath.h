// The one way the uninstaller deletes a file or folder, whoever names it: a list, a
// registry record, the hand-over to the second stage. This run has an administrator's
// rights, and a standard user can often make a folder on the way to a listed path a
// junction, mount point or symbolic link (or make the folder, when it is missing):
// deleting by path would delete the link's target. So the path is opened without
// following a link at its end, and the final path of that handle, where the system
// really went, must be the path's long full form (short names expanded, any case): a
// link anywhere on the way makes the two differ, and then nothing is deleted. What was
// verified is deleted or renamed through that same handle, or scheduled for the next
// start by its verified name. A path that is itself a link is the link, never its
// target.
#pragma once

#include "base/Handle.h"

#include <windows.h>

#include <string>

// The code of a path that the system does not reach as it is named (a link on the way,
// or no final path to be had): it is kept, and counts as not removed.
constexpr DWORD PATH_NOT_VERIFIED = ERROR_CANT_RESOLVE_FILENAME;

// What a path is expected to name. A file is opened as DeleteFileW opens one, so that a
// folder does not open (ERROR_ACCESS_DENIED); a folder that is a file gives
// ERROR_DIRECTORY, as RemoveDirectoryW says.
enum class PathKind { File, Folder, Any };

class VerifiedPath {
public:
    VerifiedPath() = default;
    VerifiedPath(const VerifiedPath&) = delete;
    VerifiedPath& operator=(const VerifiedPath&) = delete;

    // Opens `path` (a full path) for `access` and FILE_READ_ATTRIBUTES, every kind of
    // sharing allowed, and verifies it. ERROR_SUCCESS; the open's error; or
    // PATH_NOT_VERIFIED, with FinalPath() saying where the system went instead.
    DWORD Open(const wchar_t* path, PathKind kind, DWORD access);
    // A deletion that Delete() marked is carried out here.
    void Close();

    HANDLE Handle() const { return handle_.Get(); }
    // "C:\..." or "\\server\share\...": the verified path in its long form after Open
    // succeeded, where the system went after PATH_NOT_VERIFIED (empty when unknown).
    const std::wstring& FinalPath() const { return finalPath_; }
    bool IsFolder() const;
    // The file's size in bytes; 0 when it cannot be read.
    ULONGLONG Size() const;

    // Marks it for deletion, which Close carries out (a folder goes only when empty). A
    // read-only file loses that attribute first, and stays without it when it stays:
    // RestoreAttributes puts it back.
    DWORD Delete();
    // Has Windows delete it at its next start, by the verified name. A read-only file
    // loses that attribute, or Windows would not delete it.
    DWORD DeleteAtRestart();
    // Gives it the name `name` in its own (verified) folder; FinalPath() follows.
    DWORD RenameInFolder(const std::wstring& name);
    void RestoreAttributes();

private:
    // The attributes are asked for only where they are needed: it costs the system a call.
    bool ReadAttributes() const;
    DWORD SetAttributes(DWORD attributes);
    bool MakeWritable();

    base::UniqueHandle handle_;
    PathKind kind_ = PathKind::Any;
    std::wstring finalPath_;
    mutable FILE_BASIC_INFO basic_ = {};
    mutable bool attributesRead_ = false;
    bool attributesChanged_ = false;
};

// Verifies and deletes a file (a folder gives ERROR_ACCESS_DENIED, as DeleteFileW says
// of one), or an empty folder (a file gives ERROR_DIRECTORY). ERROR_SUCCESS or the error;
// `reached` (may be null) receives where the system went for PATH_NOT_VERIFIED. A
// read-only file that stays keeps its attribute.
DWORD DeleteVerifiedFile(const wchar_t* path, std::wstring* reached = nullptr);
DWORD DeleteVerifiedFolder(const wchar_t* path, std::wstring* reached = nullptr);

// Verifies a file or folder and has Windows delete it at its next start, by its verified
// name (for a folder: only when it is empty by then).
DWORD ScheduleVerifiedPath(const wchar_t* path, std::wstring* reached = nullptr);

// The log line for a path that was not verified: "    --> Reached through a link: ...".
void LogNotVerified(const std::wstring& reached);

// What verifying and deleting ask of the system. Tests install answers of their own: Wine
// makes no junction, follows a link at the end of a path even when asked not to, and
// neither refuses a file by its ACL nor keeps a running program's image from being
// deleted. Each returns ERROR_SUCCESS or the call's error code.
struct VerifiedPathApi {
    // CreateFileW(OPEN_EXISTING, every sharing) with `flags`: FILE_FLAG_OPEN_REPARSE_POINT,
    // and FILE_FLAG_BACKUP_SEMANTICS but for a file. The handle in `file`.
    DWORD (*open)(const wchar_t* path, DWORD access, DWORD flags, HANDLE* file);
    // FinalPathOf (FinalPath.h).
    std::wstring (*finalPath)(HANDLE file);
    // SetFileInformationByHandle: the attributes, the disposition, the new name.
    DWORD (*setInformation)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info, DWORD size);
    // MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT).
    DWORD (*deleteAtRestart)(const wchar_t* path);
};
// Null, and each null member, is the system's call.
void SetVerifiedPathApi(const VerifiedPathApi* api);
