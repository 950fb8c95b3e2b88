#include "uninstaller/app/startup/CommandLine.h"

#include "base/Text.h"
#include "uninstaller/support/log/Log.h"

#include <string_view>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ParseCommandLine(UninstallState* state, const char* commandLine) {
    bool secondStage = false;
    std::string_view rest(commandLine ? commandLine : "");
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        const std::string_view token = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (token.size() < 2 || token[0] != '-') continue;
        switch (Lower(token[1])) {
        case 'r': state->rebootFlag = 1; break;
        case 'd': ParseLogSwitch(base::AnsiToWide(token).c_str()); break;
        case 'u': secondStage = true; break;
        case 's': state->runFlags |= RUNFLAG_SILENT; break;
        case 't': state->runFlags |= RUNFLAG_NO_RESTART; break;
        default: break;
        }
    }
    return secondStage;
}
