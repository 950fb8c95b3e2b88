#include "core/startup/StartupShortcut.h"

#include "core/settings/ProgramFile.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

constexpr wchar_t kShortcutName[] = L"Tandrel.lnk";
constexpr wchar_t kDescription[] = L"Tandrel";

// Releases a COM interface when it goes out of scope.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void** Out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

bool ShortcutPath(const StartupEnvironment& env, int csidl, std::wstring& path) {
    if (!env.GetFolder(csidl, path)) return false;
    path += L'\\';
    path += kShortcutName;
    return true;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path without its last component; a drive's root keeps its backslash.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::wstring();
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, slash);
}

void CreateShortcut(const StartupEnvironment& env) {
    ::CoInitialize(nullptr);
    ComRef<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out()))) {
        return;
    }
    std::wstring shortcut;
    if (!ShortcutPath(env, CSIDL_STARTUP, shortcut)) return;
    // A link holds at most MAX_PATH characters of target; a longer path would be cut
    // into one that points nowhere, so no shortcut is better.
    const std::wstring target = env.GetModulePath();
    if (target.empty() || target.size() >= MAX_PATH) return;
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(FolderOf(target).c_str());
    link->SetShowCmd(SW_SHOWNORMAL);
    link->SetDescription(kDescription);
    ComRef<IPersistFile> file;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.Out()))) file->Save(shortcut.c_str(), TRUE);
}

}  // namespace

bool ShellStartupEnvironment::GetFolder(int csidl, std::wstring& folder) const {
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(owner_, path, csidl, FALSE)) return false;
    folder = path;
    return true;
}

std::wstring ShellStartupEnvironment::GetModulePath() const {
    // Read in full, however long, so that a path too long for a link is seen as such.
    return GetProgramPath();
}

bool ShellStartupEnvironment::DeleteShortcut(const std::wstring& path) const {
    return ::DeleteFileW(path.c_str()) != FALSE;
}

bool IsStartupShortcutPresent(const StartupEnvironment& env) {
    std::wstring path;
    if (ShortcutPath(env, CSIDL_STARTUP, path) && FileExists(path)) return true;
    return ShortcutPath(env, CSIDL_COMMON_STARTUP, path) && FileExists(path);
}

// A shortcut that stays is told: the box would otherwise come back ticked at the next
// opening with no word why, and Tandrel keep starting with Windows.
std::vector<std::wstring> SetStartupShortcut(bool create, const StartupEnvironment& env) {
    std::vector<std::wstring> staying;
    if (create) {
        CreateShortcut(env);
        return staying;
    }
    for (int csidl : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        std::wstring path;
        if (!ShortcutPath(env, csidl, path)) continue;
        // Whether it is there afterwards, not why the deletion failed: a missing file is
        // no failure, and a file marked for deletion (still open elsewhere) counts as gone.
        if (!env.DeleteShortcut(path) && FileExists(path)) staying.push_back(path);
    }
    return staying;
}
