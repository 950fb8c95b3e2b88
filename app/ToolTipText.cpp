#include "app/ToolTipText.h"

#include "base/Text.h"
#include "framework/Resources.h"

#include <commctrl.h>

#include <iterator>
#include <string>

namespace {

constexpr size_t kMaxStringLength = 255;

// Cuts an ANSI text to `cap` bytes with its terminator, never between the two bytes of
// one double-byte character.
void CopyAnsi(char* out, size_t cap, const std::string& text) {
    size_t length = 0;
    while (length < text.size()) {
        const size_t next = length + (::IsDBCSLeadByteEx(CP_THREAD_ACP, static_cast<BYTE>(text[length])) ? 2 : 1);
        if (next > text.size() || next >= cap) break;
        length = next;
    }
    base::CopyText(out, cap, std::string_view(text).substr(0, length));
}

}  // namespace

bool FillToolTipText(NMHDR& header) {
    const bool wide = header.code == TTN_NEEDTEXTW;
    if (!wide && header.code != TTN_NEEDTEXTA) return false;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW&>(header).uFlags : reinterpret_cast<NMTTDISPINFOA&>(header).uFlags;
    UINT_PTR id = header.idFrom;
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return false;

    std::wstring text = framework::LoadResourceString(static_cast<UINT>(id));
    if (text.size() > kMaxStringLength) text.resize(kMaxStringLength);
    if (wide) {
        NMTTDISPINFOW& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        base::CopyText(info.szText, text);
        info.lpszText = info.szText;
    } else {
        NMTTDISPINFOA& info = reinterpret_cast<NMTTDISPINFOA&>(header);
        CopyAnsi(info.szText, std::size(info.szText), base::WideToAnsi(text));
        info.lpszText = info.szText;
    }
    return true;
}
