#include "uninstaller/support/system/FileVersion.h"

#include "base/Format.h"
#include "base/Text.h"

#include <windows.h>

#include <string_view>

namespace {

// The version resource copy, from the process heap like every record of the program.
class VersionData {
public:
    explicit VersionData(DWORD size) : data_(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size)) {}
    ~VersionData() {
        if (data_) ::HeapFree(::GetProcessHeap(), 0, data_);
    }
    VersionData(const VersionData&) = delete;
    VersionData& operator=(const VersionData&) = delete;
    void* Get() const { return data_; }

private:
    void* data_;
};

}  // namespace

int GetFileVersionString(wchar_t* text, size_t capacity, const wchar_t* filePath, const wchar_t* valueName) {
    if (text == nullptr || capacity == 0 || filePath == nullptr || valueName == nullptr) return 0;
    text[0] = 0;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(filePath, &ignored);
    if (size == 0) return 0;
    VersionData data(size);
    if (data.Get() == nullptr || !::GetFileVersionInfoW(filePath, 0, size, data.Get())) return 0;
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* table = nullptr;
    UINT tableSize = 0;
    if (!::VerQueryValueW(data.Get(), L"\\VarFileInfo\\Translation", &table, &tableSize) || table == nullptr)
        return 0;
    const auto* translations = static_cast<const Translation*>(table);
    // Every translation is read in turn; the last one listed decides, also when it lacks the value.
    for (UINT i = 0; i < tableSize / sizeof(Translation); ++i) {
        const std::wstring query = base::Format(L"\\StringFileInfo\\%04x%04x\\%s", translations[i].language,
                                                translations[i].codePage, valueName);
        void* value = nullptr;
        UINT length = 0;
        if (::VerQueryValueW(data.Get(), query.c_str(), &value, &length) && value != nullptr)
            base::CopyText(text, capacity, base::FieldText(static_cast<const wchar_t*>(value), length));
        else
            text[0] = 0;
    }
    return 1;
}
