#include "base/Text.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace base {
namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

template <class Ch>
bool CopyBounded(Ch* out, size_t cap, std::basic_string_view<Ch> text) {
    if (cap == 0) return text.empty();
    size_t n = text.size() < cap ? text.size() : cap - 1;
    std::memcpy(out, text.data(), n * sizeof(Ch));
    out[n] = 0;
    return n == text.size();
}

}  // namespace

std::string_view FieldText(const char* field, size_t size) {
    const void* zero = std::memchr(field, 0, size);
    return std::string_view(field, zero ? static_cast<const char*>(zero) - field : size);
}

std::wstring_view FieldText(const wchar_t* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return std::wstring_view(field, n);
}

std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_THREAD_ACP, text); }
std::string WideToAnsi(std::wstring_view text) { return FromWide(CP_THREAD_ACP, text); }
std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::wstring_view text) { return FromWide(CP_UTF8, text); }

bool CopyText(wchar_t* out, size_t cap, std::wstring_view text) { return CopyBounded(out, cap, text); }
bool CopyText(char* out, size_t cap, std::string_view text) { return CopyBounded(out, cap, text); }

}  // namespace base
