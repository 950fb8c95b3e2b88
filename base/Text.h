// Text conversions between the ANSI code page, UTF-8 and UTF-16, and reading of
// fixed-width 8-bit fields that may lack their terminating zero.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The text of a fixed-width field: up to the first zero byte or the field's end,
// whichever comes first. Never reads past `size` bytes.
std::string_view FieldText(const char* field, size_t size);
template <size_t N>
std::string_view FieldText(const char (&field)[N]) { return FieldText(field, N); }
std::wstring_view FieldText(const wchar_t* field, size_t size);
template <size_t N>
std::wstring_view FieldText(const wchar_t (&field)[N]) { return FieldText(field, N); }

// Conversions through the calling thread's ANSI code page (CP_THREAD_ACP).
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Copies as much of `text` as fits into `out` (capacity in characters) and terminates it.
// Returns false when the text was cut.
bool CopyText(wchar_t* out, size_t cap, std::wstring_view text);
template <size_t N>
bool CopyText(wchar_t (&out)[N], std::wstring_view text) { return CopyText(out, N, text); }
bool CopyText(char* out, size_t cap, std::string_view text);
template <size_t N>
bool CopyText(char (&out)[N], std::string_view text) { return CopyText(out, N, text); }

}  // namespace base
