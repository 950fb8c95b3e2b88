#include "uninstaller/app/registry/SystemRegistryKeys.h"

#include <windows.h>


namespace {

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

bool Equal(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// The system's own classes: the shell's objects, the types Windows runs or opens itself,
// and the containers that hold every program's entries. A product that registers a verb
// or a handler for one of these adds to the system's key, and that key is not its own.
constexpr std::wstring_view kSystemClasses[] = {
    L"*", L"AllFilesystemObjects", L"AppID", L"Applications", L"AppX", L"CLSID", L"Component Categories",
    L"DesktopBackground", L"Directory", L"Drive", L"Folder", L"Installer", L"Interface", L"Local Settings",
    L"Media Type", L"MIME", L"Network", L"Printers", L"PROTOCOLS", L"SystemFileAssociations", L"TypeLib",
    L"Unknown",
    // Types and their extensions.
    L"batfile", L"cmdfile", L"comfile", L"cplfile", L"dllfile", L"exefile", L"htafile", L"htmlfile", L"inffile",
    L"inifile", L"InternetShortcut", L"JSFile", L"lnkfile", L"Msi.Package", L"Microsoft.PowerShellScript.1",
    L"ocxfile", L"piffile", L"regfile", L"scrfile", L"sysfile", L"txtfile", L"VBSFile", L"WSFFile", L"xmlfile",
    L".bat", L".cmd", L".com", L".cpl", L".dll", L".drv", L".exe", L".hta", L".htm", L".html", L".inf", L".ini",
    L".js", L".lnk", L".msc", L".msi", L".msp", L".ocx", L".pif", L".ps1", L".reg", L".scr", L".sys", L".txt",
    L".url", L".vbs", L".wsf", L".xml", L".zip",
};

struct MicrosoftContainer {
    std::wstring_view path;
    bool classIds;
};
constexpr MicrosoftContainer kMicrosoftContainers[] = {
    {L"Windows\\CurrentVersion\\Uninstall", false},
    {L"Windows\\CurrentVersion\\App Paths", false},
    {L"Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace", true},
};

constexpr std::wstring_view kSharedSoftwareKeys[] = {L"Classes", L"Microsoft", L"ODBC", L"RegisteredApplications",
                                                     L"Wow6432Node"};
constexpr std::wstring_view kTwoLevelSoftwareKeys[] = {L"Clients", L"Policies"};

constexpr std::wstring_view kClassIdContainers[] = {L"CLSID", L"Interface", L"TypeLib", L"AppID"};

}  // namespace

bool IsSystemClassName(std::wstring_view name) {
    for (std::wstring_view known : kSystemClasses) {
        if (Equal(name, known)) return true;
    }
    return false;
}

bool IsProductContainerBelowMicrosoft(std::wstring_view below, bool* needsClassId) {
    for (const MicrosoftContainer& container : kMicrosoftContainers) {
        if (!Equal(below, container.path)) continue;
        if (needsClassId) *needsClassId = container.classIds;
        return true;
    }
    return false;
}

bool IsSharedSoftwareKey(std::wstring_view name) {
    for (std::wstring_view known : kSharedSoftwareKeys) {
        if (Equal(name, known)) return true;
    }
    return false;
}

bool IsTwoLevelSoftwareKey(std::wstring_view name) {
    for (std::wstring_view known : kTwoLevelSoftwareKeys) {
        if (Equal(name, known)) return true;
    }
    return false;
}

bool IsClassIdContainer(std::wstring_view name) {
    for (std::wstring_view known : kClassIdContainers) {
        if (Equal(name, known)) return true;
    }
    return false;
}

bool IsClassIdText(std::wstring_view text) {
    constexpr std::wstring_view kForm = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != kForm.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kForm[i] == L'x' ? !IsHexDigit(text[i]) : text[i] != kForm[i]) return false;
    }
    return true;
}
