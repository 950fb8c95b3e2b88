// The call log that tests read to see what the uninstaller asked of the library, also
// where the firewall itself does nothing: one line per call, appended to the file named
// by the environment variable SETUP64_CALL_LOG when it is set.
#pragma once

#include <string_view>

namespace setup {

constexpr wchar_t CALL_LOG_VARIABLE[] = L"SETUP64_CALL_LOG";

// Appends `line` in UTF-8 with CR LF. Control characters become "?", so a line is
// always one line. The file is opened and closed per line, so each line is on disk when
// the call returns; lines of two threads never mix.
void AppendCallLog(std::wstring_view line);

}  // namespace setup
