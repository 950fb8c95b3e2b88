#include "framework/Resources.h"

#include <vector>

namespace framework {

namespace {

// Strings are stored in blocks of sixteen, each a length-prefixed UTF-16 text.
constexpr UINT kStringsPerBlock = 16;

HINSTANCE ModuleOrProgram(HINSTANCE module) { return module ? module : ::GetModuleHandleW(nullptr); }

}  // namespace

std::wstring LoadResourceString(UINT id, HINSTANCE module) {
    const wchar_t* text = nullptr;
    // With no buffer, LoadStringW hands out the resource text itself (not terminated).
    const int length = ::LoadStringW(ModuleOrProgram(module), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

std::wstring LoadResourceString(UINT id, LANGID language, HINSTANCE module) {
    module = ModuleOrProgram(module);
    HRSRC found = ::FindResourceExW(module, RT_STRING,
                                    MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* at = loaded ? static_cast<const wchar_t*>(::LockResource(loaded)) : nullptr;
    if (!at) return {};
    const wchar_t* end = at + ::SizeofResource(module, found) / sizeof(wchar_t);
    for (UINT index = 0; at < end; ++index) {
        const size_t length = *at++;
        if (length > static_cast<size_t>(end - at)) return {};
        if (index == id % kStringsPerBlock) return std::wstring(at, length);
        at += length;
    }
    return {};
}

std::wstring ReadProductVersion(const std::wstring& path) {
    if (path.empty()) return {};
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\StringFileInfo\\041104b0\\ProductVersion", reinterpret_cast<void**>(&value),
                          &length) ||
        !value || length == 0) {
        return {};
    }
    // The length counts the terminator when there is one.
    std::wstring version(value, length);
    if (const size_t zero = version.find(L'\0'); zero != std::wstring::npos) version.resize(zero);
    return version;
}

}  // namespace framework
