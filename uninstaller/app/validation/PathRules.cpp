#include "uninstaller/app/validation/PathRules.h"

#include "base/Handle.h"

#include <cwchar>
#include <string>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Length of "X:" or of "\\server\share" at the start of the path; 0 for neither.
size_t RootLength(const wchar_t* path) {
    if (IsAsciiLetter(path[0]) && path[1] == L':') return 2;
    if (!IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
    const wchar_t* p = path + 2;
    const wchar_t* server = p;
    while (*p && !IsSeparator(*p)) ++p;
    if (p == server || !*p) return 0;
    const wchar_t* share = ++p;
    while (*p && !IsSeparator(*p)) ++p;
    if (p == share) return 0;
    return static_cast<size_t>(p - path);
}

}  // namespace

PathProblem CheckListedPath(const wchar_t* path) {
    if (path == nullptr) return PathProblem::NotAbsolute;
    if (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        (path[3] == 0 || IsSeparator(path[3])))
        return PathProblem::BadName;
    const size_t root = RootLength(path);
    if (root == 0 || (path[root] != 0 && !IsSeparator(path[root]))) return PathProblem::NotAbsolute;
    if (root == 2 && path[2] == 0) return PathProblem::NotAbsolute;  // "C:" is the current folder of C
    if (wcspbrk(path, L"*?")) return PathProblem::Wildcard;
    if (wcschr(path + root, L':')) return PathProblem::BadName;
    // The file functions drop trailing dots, so "..." means ".." as much as ".." does.
    const wchar_t* p = path + root;
    while (*p) {
        while (IsSeparator(*p)) ++p;
        const wchar_t* start = p;
        bool dotsOnly = true;
        while (*p && !IsSeparator(*p)) {
            if (*p != L'.') dotsOnly = false;
            ++p;
        }
        if (p > start && dotsOnly) return PathProblem::DotsOnly;
    }
    return PathProblem::None;
}

const wchar_t* PathProblemText(PathProblem problem) {
    switch (problem) {
    case PathProblem::None: return L"valid";
    case PathProblem::NotAbsolute: return L"not a full path";
    case PathProblem::Wildcard: return L"wildcard";
    case PathProblem::DotsOnly: return L"dots as a folder name";
    case PathProblem::BadName: return L"stream or device name";
    }
    return L"invalid";
}

bool IsRootPath(const wchar_t* path) {
    if (path == nullptr) return false;
    const size_t root = RootLength(path);
    if (root == 0) return false;
    const wchar_t* rest = path + root;
    while (IsSeparator(*rest)) ++rest;
    return *rest == 0;
}

std::wstring ComparablePath(const wchar_t* path) {
    if (path == nullptr || *path == 0) return std::wstring();
    wchar_t full[MAX_PATH * 2];
    const DWORD length = ::GetFullPathNameW(path, MAX_PATH * 2, full, nullptr);
    std::wstring result = (length == 0 || length >= MAX_PATH * 2) ? std::wstring(path) : std::wstring(full, length);
    if (result.size() > 3 && IsSeparator(result.back())) result.pop_back();
    return result;
}

bool IsSameComparablePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && !b.empty() &&
           ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

bool IsSamePath(const wchar_t* a, const wchar_t* b) { return IsSameComparablePath(ComparablePath(a), ComparablePath(b)); }

bool IsSameFile(const wchar_t* a, const wchar_t* b) {
    if (IsSamePath(a, b)) return true;
    if (a == nullptr || b == nullptr || *a == 0 || *b == 0) return false;
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    return ReadFileIdentity(a, &infoA) && ReadFileIdentity(b, &infoB) && IsSameIdentity(infoA, infoB);
}

bool ReadFileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
    base::UniqueHandle file(::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && ::GetFileInformationByHandle(file.Get(), info);
}

bool IsSameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

std::wstring ProgramFilePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

const wchar_t* FileNamePart(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (IsSeparator(*p)) name = p + 1;
    }
    return name;
}
