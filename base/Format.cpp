#include "base/Format.h"

#include "base/Text.h"

namespace base {
namespace {

// Collects output into a caller's buffer (bounded) or into a string (unbounded).
template <class Ch>
class Sink {
public:
    Sink(Ch* out, size_t cap) : out_(out), cap_(cap) {}
    explicit Sink(std::basic_string<Ch>* str) : str_(str) {}

    void Put(Ch c) {
        if (str_) {
            str_->push_back(c);
        } else if (cap_ > 0 && len_ + 1 < cap_) {
            out_[len_++] = c;
        }
    }
    void Put(std::basic_string_view<Ch> s) {
        for (Ch c : s) Put(c);
    }
    size_t Finish() {
        if (str_) return str_->size();
        if (cap_ > 0) out_[len_] = 0;
        return len_;
    }

private:
    Ch* out_ = nullptr;
    size_t cap_ = 0;
    size_t len_ = 0;
    std::basic_string<Ch>* str_ = nullptr;
};

struct Directive {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
    int precision = -1;
};

template <class Ch>
void PutPadded(Sink<Ch>& sink, const Directive& dir, std::basic_string_view<Ch> prefix,
               std::basic_string_view<Ch> body, bool numeric) {
    size_t len = prefix.size() + body.size();
    size_t pad = dir.width > 0 && static_cast<size_t>(dir.width) > len ? dir.width - len : 0;
    bool zeroPad = numeric && dir.zero && !dir.left && dir.precision < 0;
    if (!dir.left && !zeroPad) {
        for (size_t i = 0; i < pad; ++i) sink.Put(Ch(' '));
    }
    sink.Put(prefix);
    if (zeroPad) {
        for (size_t i = 0; i < pad; ++i) sink.Put(Ch('0'));
    }
    sink.Put(body);
    if (dir.left) {
        for (size_t i = 0; i < pad; ++i) sink.Put(Ch(' '));
    }
}

template <class Ch>
void PutNumber(Sink<Ch>& sink, const Directive& dir, Ch conv, const FormatArg& arg) {
    bool negative = false;
    uint64_t mag;
    unsigned base = 10;
    if (conv == 'd' || conv == 'i') {
        int64_t v = arg.AsSigned();
        negative = v < 0;
        mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
        mag = arg.AsUnsigned();
        // A negative int printed with %u/%x shows its 32-bit pattern, as printf does.
        if (arg.kind() == FormatArg::Kind::Signed && arg.AsSigned() < 0 &&
            arg.AsSigned() >= INT32_MIN) {
            mag &= 0xFFFFFFFFull;
        }
        if (conv == 'x' || conv == 'X' || conv == 'p') base = 16;
        if (conv == 'o') base = 8;
    }
    Ch digits[32];
    size_t n = 0;
    const char* set = conv == 'X' || conv == 'p' ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = Ch(set[mag % base]);
        mag /= base;
    } while (mag != 0);
    if (dir.precision == 0 && n == 1 && digits[0] == Ch('0')) n = 0;

    std::basic_string<Ch> body;
    size_t minDigits = dir.precision > 0 ? static_cast<size_t>(dir.precision) : 0;
    if (conv == 'p') minDigits = 16;
    for (size_t i = n; i < minDigits; ++i) body.push_back(Ch('0'));
    for (size_t i = n; i > 0; --i) body.push_back(digits[i - 1]);

    std::basic_string<Ch> prefix;
    if (negative) prefix.push_back(Ch('-'));
    else if ((conv == 'd' || conv == 'i') && dir.plus) prefix.push_back(Ch('+'));
    else if ((conv == 'd' || conv == 'i') && dir.space) prefix.push_back(Ch(' '));
    if (dir.alt && base == 16 && arg.AsUnsigned() != 0) {
        prefix.push_back(Ch('0'));
        prefix.push_back(conv);
    }
    PutPadded<Ch>(sink, dir, prefix, body, true);
}

template <class Ch>
std::basic_string<Ch> StringOf(const FormatArg& arg);
template <>
std::basic_string<wchar_t> StringOf<wchar_t>(const FormatArg& arg) {
    return arg.kind() == FormatArg::Kind::Wide ? std::wstring(arg.wide()) : AnsiToWide(arg.narrow());
}
template <>
std::basic_string<char> StringOf<char>(const FormatArg& arg) {
    return arg.kind() == FormatArg::Kind::Narrow ? std::string(arg.narrow()) : WideToAnsi(arg.wide());
}

bool IsString(const FormatArg& arg) {
    return arg.kind() == FormatArg::Kind::Wide || arg.kind() == FormatArg::Kind::Narrow;
}

template <class Ch>
size_t Run(Sink<Ch>& sink, std::basic_string_view<Ch> fmt, const FormatArg* args, size_t count) {
    size_t next = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        Ch c = fmt[i];
        if (c != Ch('%')) {
            sink.Put(c);
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < fmt.size() && fmt[i] == Ch('%')) {
            sink.Put(Ch('%'));
            ++i;
            continue;
        }
        Directive dir;
        for (; i < fmt.size(); ++i) {
            Ch f = fmt[i];
            if (f == Ch('-')) dir.left = true;
            else if (f == Ch('0')) dir.zero = true;
            else if (f == Ch('+')) dir.plus = true;
            else if (f == Ch(' ')) dir.space = true;
            else if (f == Ch('#')) dir.alt = true;
            else break;
        }
        for (; i < fmt.size() && fmt[i] >= Ch('0') && fmt[i] <= Ch('9'); ++i) {
            if (dir.width < 100000) dir.width = dir.width * 10 + (fmt[i] - Ch('0'));
        }
        if (i < fmt.size() && fmt[i] == Ch('.')) {
            dir.precision = 0;
            for (++i; i < fmt.size() && fmt[i] >= Ch('0') && fmt[i] <= Ch('9'); ++i) {
                if (dir.precision < 100000) dir.precision = dir.precision * 10 + (fmt[i] - Ch('0'));
            }
        }
        while (i < fmt.size()) {
            Ch m = fmt[i];
            if (m == Ch('h') || m == Ch('l') || m == Ch('z') || m == Ch('L')) {
                ++i;
            } else if (m == Ch('I') && i + 2 < fmt.size() && fmt[i + 1] == Ch('6') && fmt[i + 2] == Ch('4')) {
                i += 3;
            } else {
                break;
            }
        }
        auto asIs = [&](size_t end) { sink.Put(fmt.substr(start, end - start)); };
        if (i >= fmt.size()) {
            asIs(i);
            break;
        }
        Ch conv = fmt[i++];
        bool numeric = conv == Ch('d') || conv == Ch('i') || conv == Ch('u') || conv == Ch('x') ||
                       conv == Ch('X') || conv == Ch('o') || conv == Ch('p');
        bool text = conv == Ch('s') || conv == Ch('S');
        bool character = conv == Ch('c') || conv == Ch('C');
        if (!numeric && !text && !character) {
            asIs(i);
            continue;
        }
        if (next >= count) {
            asIs(i);
            continue;
        }
        const FormatArg& arg = args[next];
        if (text != IsString(arg)) {
            asIs(i);
            continue;
        }
        ++next;
        if (numeric) {
            PutNumber<Ch>(sink, dir, static_cast<Ch>(conv), arg);
        } else if (character) {
            Ch ch = static_cast<Ch>(arg.AsUnsigned());
            PutPadded<Ch>(sink, dir, {}, std::basic_string_view<Ch>(&ch, 1), false);
        } else {
            std::basic_string<Ch> s = StringOf<Ch>(arg);
            std::basic_string_view<Ch> v(s);
            if (dir.precision >= 0 && v.size() > static_cast<size_t>(dir.precision)) v = v.substr(0, dir.precision);
            PutPadded<Ch>(sink, dir, {}, v, false);
        }
    }
    return sink.Finish();
}

}  // namespace

size_t FormatArgsTo(wchar_t* out, size_t cap, std::wstring_view fmt, const FormatArg* args, size_t count) {
    Sink<wchar_t> sink(out, cap);
    return Run<wchar_t>(sink, fmt, args, count);
}

size_t FormatArgsTo(char* out, size_t cap, std::string_view fmt, const FormatArg* args, size_t count) {
    Sink<char> sink(out, cap);
    return Run<char>(sink, fmt, args, count);
}

std::wstring FormatArgs(std::wstring_view fmt, const FormatArg* args, size_t count) {
    std::wstring s;
    Sink<wchar_t> sink(&s);
    Run<wchar_t>(sink, fmt, args, count);
    return s;
}

std::string FormatArgs(std::string_view fmt, const FormatArg* args, size_t count) {
    std::string s;
    Sink<char> sink(&s);
    Run<char>(sink, fmt, args, count);
    return s;
}

}  // namespace base
