#include "TestFileType.h"

#include <cwchar>
#include <utility>

namespace {

constexpr wchar_t kClasses[] = L"Software\\Classes\\";

bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value, DWORD type) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

}  // namespace

TestFileType::TestFileType(HKEY root, std::wstring extension, std::wstring className, const std::wstring& command,
                           bool expandable)
    : root_(root), extensionKey_(kClasses + std::move(extension)), classKey_(kClasses + std::move(className)) {
    createdExtension_ = !KeyExists(root_, extensionKey_);
    createdClass_ = !KeyExists(root_, classKey_);
    SetString(root_, extensionKey_, nullptr, classKey_.substr(wcslen(kClasses)), REG_SZ);
    SetString(root_, classKey_ + L"\\shell\\open\\command", nullptr, command, expandable ? REG_EXPAND_SZ : REG_SZ);
}

TestFileType::~TestFileType() {
    if (createdExtension_) ::RegDeleteTreeW(root_, extensionKey_.c_str());
    if (createdClass_) ::RegDeleteTreeW(root_, classKey_.c_str());
}

void TestFileType::SetCommandValue(const wchar_t* name, const std::wstring& value) const {
    SetString(root_, classKey_ + L"\\shell\\open\\command", name, value, REG_SZ);
}
