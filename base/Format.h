// Bounded, type-safe printf-style formatting for wide and 8-bit text.
//
// mingw's C++ mode turns "%s" in a wide printf format into an 8-bit string, while
// MSVC reads it as a wide one; passing texts through C varargs is also how a record
// or INI value ends up being read as a format. So every formatted text in both
// programs goes through these functions instead of the printf family:
//  - the arguments are typed (a template packs them), so "%s" takes a wide or an
//    8-bit string, whichever is passed, and a missing or mismatched argument is
//    written out as the conversion text itself instead of reading the stack;
//  - the output is bounded by the caller's capacity and always terminated;
//  - the format must be a literal of our own; never pass external text as a format.
//
// Supported: flags "-0+ #", width and precision (digits or '*' is not supported),
// length modifiers h, hh, l, ll, I64, z (accepted and ignored, the type decides),
// conversions d i u x X o c s S p and %%. Anything else is copied as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Wide, Narrow, Pointer };

    template <class T>
        requires std::is_integral_v<T>
    FormatArg(T v) {
        if constexpr (std::is_same_v<T, bool>) {
            kind_ = Kind::Unsigned; u_ = v ? 1 : 0;
        } else if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed; s_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::Unsigned; u_ = static_cast<uint64_t>(v);
        }
    }
    template <class T>
        requires std::is_enum_v<T>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(const wchar_t* s) : kind_(Kind::Wide), w_(s ? s : L"(null)") {}
    FormatArg(wchar_t* s) : FormatArg(static_cast<const wchar_t*>(s)) {}
    FormatArg(const std::wstring& s) : kind_(Kind::Wide), w_(s) {}
    FormatArg(std::wstring_view s) : kind_(Kind::Wide), w_(s) {}
    FormatArg(const char* s) : kind_(Kind::Narrow), n_(s ? s : "(null)") {}
    FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
    FormatArg(const std::string& s) : kind_(Kind::Narrow), n_(s) {}
    FormatArg(std::string_view s) : kind_(Kind::Narrow), n_(s) {}
    FormatArg(const void* p) : kind_(Kind::Pointer), u_(reinterpret_cast<uintptr_t>(p)) {}

    Kind kind() const { return kind_; }
    int64_t AsSigned() const { return kind_ == Kind::Signed ? s_ : static_cast<int64_t>(u_); }
    uint64_t AsUnsigned() const { return kind_ == Kind::Signed ? static_cast<uint64_t>(s_) : u_; }
    std::wstring_view wide() const { return w_; }
    std::string_view narrow() const { return n_; }

private:
    Kind kind_;
    int64_t s_ = 0;
    uint64_t u_ = 0;
    std::wstring_view w_;
    std::string_view n_;
};

// Writes at most cap-1 characters and a terminating zero (nothing when cap is 0).
// Returns the number of characters written, without the terminator.
size_t FormatArgsTo(wchar_t* out, size_t cap, std::wstring_view fmt, const FormatArg* args, size_t count);
size_t FormatArgsTo(char* out, size_t cap, std::string_view fmt, const FormatArg* args, size_t count);
std::wstring FormatArgs(std::wstring_view fmt, const FormatArg* args, size_t count);
std::string FormatArgs(std::string_view fmt, const FormatArg* args, size_t count);

template <class... A>
size_t FormatTo(wchar_t* out, size_t cap, std::wstring_view fmt, const A&... a) {
    const FormatArg args[] = {FormatArg(a)..., FormatArg(0)};
    return FormatArgsTo(out, cap, fmt, args, sizeof...(A));
}
template <size_t N, class... A>
size_t FormatTo(wchar_t (&out)[N], std::wstring_view fmt, const A&... a) {
    return FormatTo(out, N, fmt, a...);
}
template <class... A>
size_t FormatTo(char* out, size_t cap, std::string_view fmt, const A&... a) {
    const FormatArg args[] = {FormatArg(a)..., FormatArg(0)};
    return FormatArgsTo(out, cap, fmt, args, sizeof...(A));
}
template <size_t N, class... A>
size_t FormatTo(char (&out)[N], std::string_view fmt, const A&... a) {
    return FormatTo(out, N, fmt, a...);
}
template <class... A>
std::wstring Format(std::wstring_view fmt, const A&... a) {
    const FormatArg args[] = {FormatArg(a)..., FormatArg(0)};
    return FormatArgs(fmt, args, sizeof...(A));
}
template <class... A>
std::string Format(std::string_view fmt, const A&... a) {
    const FormatArg args[] = {FormatArg(a)..., FormatArg(0)};
    return FormatArgs(fmt, args, sizeof...(A));
}

}  // namespace base
