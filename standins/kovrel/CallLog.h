// The call log that tests read to check the order of the library calls: one line
// per call, appended to the file named by KOVREL_CALL_LOG when it is set.
#pragma once

#include <string_view>

namespace kovrel {

// Opens, appends and closes the file for every line, so each line is on disk when
// the call returns and another process may read or delete the file in between.
// Callers serialise the lines of this process.
void AppendCallLog(std::string_view line);

}  // namespace kovrel
