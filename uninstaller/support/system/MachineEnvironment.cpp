#include "uninstaller/support/system/MachineEnvironment.h"

#include <windows.h>

#include <userenv.h>

#include <cwchar>
#include <string_view>

namespace {

// The block CreateEnvironmentBlock made, given back when it goes.
class EnvironmentBlock {
public:
    EnvironmentBlock() {
        // Without a token the block holds the system's variables only.
        if (!::CreateEnvironmentBlock(&block_, nullptr, FALSE)) block_ = nullptr;
    }
    ~EnvironmentBlock() {
        if (block_ != nullptr) ::DestroyEnvironmentBlock(block_);
    }
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;

    bool IsValid() const { return block_ != nullptr; }

    // The value of `name`, compared without regard to case as Windows compares names.
    bool Find(std::wstring_view name, std::wstring_view* value) const {
        for (const wchar_t* entry = static_cast<const wchar_t*>(block_); *entry != 0; entry += wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // An entry's name may itself begin with "=" (the current folders of drives).
            const size_t equals = text.find(L'=', 1);
            if (equals != name.size() ||
                ::CompareStringOrdinal(entry, static_cast<int>(equals), name.data(), static_cast<int>(name.size()),
                                       TRUE) != CSTR_EQUAL)
                continue;
            *value = text.substr(equals + 1);
            return true;
        }
        return false;
    }

private:
    void* block_ = nullptr;
};

}  // namespace

bool ExpandMachineVariables(const wchar_t* text, std::wstring* expanded) {
    expanded->clear();
    if (text == nullptr) return false;
    const EnvironmentBlock machine;
    if (!machine.IsValid()) return false;
    const std::wstring_view source(text);
    size_t at = 0;
    while (at < source.size()) {
        const size_t open = source.find(L'%', at);
        const size_t close = open == std::wstring_view::npos ? open : source.find(L'%', open + 1);
        if (close == std::wstring_view::npos) {
            expanded->append(source.substr(at));
            break;
        }
        expanded->append(source.substr(at, open - at));
        std::wstring_view value;
        const std::wstring_view name = source.substr(open + 1, close - open - 1);
        if (!name.empty() && machine.Find(name, &value))
            expanded->append(value);
        else
            expanded->append(source.substr(open, close - open + 1));
        at = close + 1;
    }
    return true;
}
