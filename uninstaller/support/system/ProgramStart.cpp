#include "uninstaller/support/system/ProgramStart.h"

#include "uninstaller/support/system/MachineEnvironment.h"
#include "uninstaller/support/system/Paths.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr wchar_t kMachineClasses[] = L"Software\\Classes\\";

CreateProcessCall g_createProcess = nullptr;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The file's type: its name's last ".xxx"; empty when the name has none.
std::wstring_view ExtensionOf(std::wstring_view path) {
    const size_t name = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || (name != std::wstring_view::npos && dot < name)) return {};
    return path.substr(dot);
}

bool HasExtension(std::wstring_view path, const wchar_t* extension) {
    const std::wstring_view own = ExtensionOf(path);
    return !own.empty() && ::CompareStringOrdinal(own.data(), static_cast<int>(own.size()), extension, -1, TRUE) ==
                               CSTR_EQUAL;
}

// The file's own folder. A file in a drive's or share's root keeps the backslash: a bare
// "C:" names whatever folder is current on that drive.
std::wstring WorkingFolder(const wchar_t* file) {
    const std::wstring_view path(file);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return {};
    return std::wstring(path.substr(0, slash < PathRootLength(file) + 1 ? slash + 1 : slash));
}

// "X:\..." or "\\server\share\...": a path that names one file wherever we stand.
bool IsFullPath(std::wstring_view path) {
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return true;
    return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != L'?' && path[2] != L'.';
}

std::wstring Quoted(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

// A string value of a key of the machine's classes, not expanded; `type` tells whether
// it is to be. False when the value is missing or not a string.
bool ReadClassesValue(const std::wstring& subkey, const wchar_t* name, std::wstring* text, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kMachineClasses + subkey).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                        &key) != ERROR_SUCCESS)
        return false;
    const base::UniqueRegKey owned(key);
    DWORD found = REG_NONE;
    DWORD size = 0;
    // RRF_NOEXPAND: RegGetValue would expand with this process's variables, the user's among them.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (::RegGetValueW(key, nullptr, name, flags, &found, nullptr, &size) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(key, nullptr, name, flags, &found, value.data(), &size) != ERROR_SUCCESS) return false;
    text->assign(value.data());
    if (type != nullptr) *type = found;
    return true;
}

bool ClassesKeyExists(const std::wstring& subkey) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kMachineClasses + subkey).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                        &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The "open" command of a type in the machine's classes: the class that the extension's
// key names, or the extension's key itself. A verb carried out by a COM object
// (DelegateExecute) or by DDE has no command line we could run in its place.
const wchar_t* MachineOpenCommand(std::wstring_view extension, std::wstring* command) {
    if (extension.empty()) return L"a file without a type";
    const std::wstring extensionKey(extension);
    std::wstring className;
    if (!ReadClassesValue(extensionKey, nullptr, &className) && !ClassesKeyExists(extensionKey))
        return L"a type the machine's classes do not know";
    for (const std::wstring& owner : {className, extensionKey}) {
        if (owner.empty()) continue;
        const std::wstring verb = owner + L"\\shell\\open";
        DWORD type = REG_NONE;
        std::wstring text;
        if (!ReadClassesValue(verb + L"\\command", nullptr, &text, &type) || text.empty()) continue;
        std::wstring delegated;
        if (ReadClassesValue(verb + L"\\command", L"DelegateExecute", &delegated) || ClassesKeyExists(verb + L"\\ddeexec"))
            return L"a type only the shell opens";
        if (type == REG_EXPAND_SZ && !ExpandMachineVariables(text.c_str(), command)) return L"no machine variables";
        if (type != REG_EXPAND_SZ) *command = text;
        return nullptr;
    }
    return L"no open command in the machine's classes";
}

// A command of the classes with its placeholders filled in as the shell fills them: the
// file for %1 (%0, %L, %D, %V), the parameters for %* (%~), the working folder for %W;
// "%%" is one "%", and the rest (single parameters, item lists, hot keys) are left out.
// A file name with a blank is quoted unless the command quotes it; a command without a
// place for the file gets it at its end.
std::wstring FillCommand(std::wstring_view pattern, const wchar_t* file, std::wstring_view parameters,
                         const std::wstring& folder) {
    std::wstring command;
    bool fileGiven = false;
    const auto addFile = [&] {
        const bool quoted = !command.empty() && command.back() == L'"';
        command += !quoted && wcschr(file, L' ') ? Quoted(file) : std::wstring(file);
        fileGiven = true;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%' || i + 1 == pattern.size()) {
            command += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
            case L'0': case L'1': case L'l': case L'L': case L'd': case L'D': case L'v': case L'V':
                addFile();
                break;
            case L'*': case L'~':
                command += parameters;
                break;
            case L'w': case L'W':
                command += folder;
                break;
            case L'%':
                command += L'%';
                break;
            default:
                break;
        }
    }
    if (!fileGiven) command += L" " + Quoted(file);
    return command;
}

// The program a command line starts: its first token, quoted or up to the first blank.
std::wstring ProgramOf(std::wstring_view command) {
    const size_t start = command.find_first_not_of(L" \t");
    if (start == std::wstring_view::npos) return {};
    if (command[start] == L'"') {
        const size_t end = command.find(L'"', start + 1);
        return end == std::wstring_view::npos ? std::wstring() : std::wstring(command.substr(start + 1, end - start - 1));
    }
    return std::wstring(command.substr(start, command.find_first_of(L" \t", start) - start));
}

bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program and command line that open `file` as the machine's classes say; the reason
// when they say nothing we run.
const wchar_t* CommandFromMachineClasses(const wchar_t* file, std::wstring_view parameters, const std::wstring& folder,
                                         std::wstring* application, std::wstring* commandLine) {
    std::wstring pattern;
    if (const wchar_t* refusal = MachineOpenCommand(ExtensionOf(file), &pattern)) return refusal;
    std::wstring command = FillCommand(pattern, file, parameters, folder);
    const std::wstring program = ProgramOf(command);
    // The program must be named whole: a bare or unquoted name would be looked for along
    // the search path and the current folder, which are not the machine's to choose.
    if (!IsFullPath(program) || !IsExistingFile(program)) return L"a command whose program is not a full path";
    if (!HasExtension(program, L".bat") && !HasExtension(program, L".cmd")) {
        *application = program;
        *commandLine = std::move(command);
        return nullptr;
    }
    // A batch file runs in the command interpreter, named by its place in the system
    // folder (not by ComSpec, a variable the user may set); /d keeps it from running the
    // AutoRun commands of the user's registry first.
    wchar_t system[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || AppendPath(system, MAX_PATH, L"cmd.exe") < 0)
        return L"no command interpreter";
    *application = system;
    *commandLine = Quoted(system) + L" /d /s /c " + Quoted(command);
    return nullptr;
}

}  // namespace

void SetCreateProcessCall(CreateProcessCall call) { g_createProcess = call; }

ProgramStart StartProgram(const wchar_t* file, const wchar_t* parameters, WORD show) {
    ProgramStart start;
    const DWORD attributes = ::GetFileAttributesW(file);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        start.error = ::GetLastError();
        if (start.error == ERROR_FILE_NOT_FOUND || start.error == ERROR_PATH_NOT_FOUND)
            start.result = ProgramStartResult::NotThere;
        return start;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        start.result = ProgramStartResult::NoProgram;
        start.refusal = L"a folder";
        return start;
    }

    const std::wstring_view extra(parameters != nullptr ? parameters : L"");
    const std::wstring folder = WorkingFolder(file);
    std::wstring application;
    std::wstring commandLine;
    if (HasExtension(file, L".exe")) {
        application = file;
        commandLine = Quoted(file);
        if (!extra.empty()) commandLine += L" " + std::wstring(extra);
    } else if (const wchar_t* refusal = CommandFromMachineClasses(file, extra, folder, &application, &commandLine)) {
        start.result = ProgramStartResult::NoProgram;
        start.refusal = refusal;
        return start;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION started = {};
    // The run is elevated already, so a program that asks for administrator rights starts
    // as it would from the shell; no handle of ours is passed on.
    const CreateProcessCall create = g_createProcess != nullptr ? g_createProcess : ::CreateProcessW;
    if (!create(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        start.error = ::GetLastError();
        return start;
    }
    ::CloseHandle(started.hThread);
    start.process.Reset(started.hProcess);
    start.result = ProgramStartResult::Started;
    return start;
}
