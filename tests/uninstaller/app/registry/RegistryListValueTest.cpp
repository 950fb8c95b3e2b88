#include "uninstaller/app/registry/RegistryListValue.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kSubtree = L"the subtree of a protected key";
constexpr const wchar_t* kShared = L"a key that holds other programs' values";
constexpr const wchar_t* kWindows = L"a class or program of Windows";

// Classes registered in the machine's classes for the table: Windows' own, their
// servers spelled in the ways registrations spell them, and a product's beside them.
#define WINDOWS_CLASS L"{0BADC1A5-0000-4000-8000-0000000000"
constexpr wchar_t kWindowsEnv[] = WINDOWS_CLASS L"01}";      // %SystemRoot%\System32\shell32.dll
constexpr wchar_t kWindowsLocal[] = WINDOWS_CLASS L"02}";    // "%SystemRoot%\...\notepad.exe" -Embedding
constexpr wchar_t kWindowsBare[] = WINDOWS_CLASS L"03}";     // shell32.dll
constexpr wchar_t kWindowsDrive[] = WINDOWS_CLASS L"04}";    // the Windows folder by another drive
constexpr wchar_t kWindowsTypeLib[] = WINDOWS_CLASS L"05}";  // stdole2.tlb
constexpr wchar_t kWindowsProxied[] = WINDOWS_CLASS L"06}";  // an interface with Windows' proxy
constexpr wchar_t kFramework[] = WINDOWS_CLASS L"07}";       // a .NET Framework class
constexpr wchar_t kWindowsService[] = WINDOWS_CLASS L"08}";  // an AppID run by a service of Windows
#define PRODUCT_CLASS L"{0BADC1A5-0000-4000-8000-0000000001"
constexpr wchar_t kProduct[] = PRODUCT_CLASS L"01}";          // its own gadget.dll
constexpr wchar_t kProductLocal[] = PRODUCT_CLASS L"02}";     // unquoted, with blanks and arguments
constexpr wchar_t kProductFolder[] = PRODUCT_CLASS L"03}";    // the shell's folder shortcut to its folder
constexpr wchar_t kProductDotNet[] = PRODUCT_CLASS L"04}";    // a .NET class of its assembly
constexpr wchar_t kProductTypeLib[] = PRODUCT_CLASS L"05}";   // its gadget.tlb
constexpr wchar_t kProductMarshal[] = PRODUCT_CLASS L"06}";   // universal marshaler, its type library

// The Windows folder under another drive that leads there, when the platform has one
// (Wine's drive of the Unix root); empty otherwise.
std::wstring WindowsFolderByAnotherDrive() {
    wchar_t prefix[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH) == 0 || prefix[0] != L'/') return L"";
    std::wstring path = std::wstring(L"Z:") + prefix + L"/drive_c/windows";
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

class Registrations {
public:
    Registrations() : folder_(L"unapp_registrations") {
        folder_.WriteFile(L"gadget.dll", "dll");
        folder_.WriteFile(L"gadget.tlb", "tlb");
        ::CreateDirectoryW(folder_.Path(L"Gadget Server").c_str(), nullptr);
        folder_.WriteFile(L"Gadget Server\\gadget.exe", "exe");

        Value(L"CLSID\\" + std::wstring(kWindowsEnv), L"InprocServer32", nullptr,
              L"%SystemRoot%\\System32\\shell32.dll", REG_EXPAND_SZ);
        Value(L"CLSID\\" + std::wstring(kWindowsLocal), L"LocalServer32", nullptr,
              L"\"%SystemRoot%\\System32\\notepad.exe\" -Embedding", REG_EXPAND_SZ);
        Value(L"CLSID\\" + std::wstring(kWindowsBare), L"InprocServer32", nullptr, L"shell32.dll");
        const std::wstring windows = WindowsFolderByAnotherDrive();
        if (!windows.empty())
            Value(L"CLSID\\" + std::wstring(kWindowsDrive), L"InprocServer32", nullptr,
                  windows + L"\\system32\\shell32.dll");
        Value(L"TypeLib\\" + std::wstring(kWindowsTypeLib), L"2.0\\0\\win64", nullptr,
              L"%SystemRoot%\\System32\\stdole2.tlb", REG_EXPAND_SZ);
        Value(L"Interface\\" + std::wstring(kWindowsProxied), L"ProxyStubClsid32", nullptr, kWindowsEnv);
        Value(L"CLSID\\" + std::wstring(kFramework), L"InprocServer32", L"Assembly",
              L"mscorlib, Version=4.0.0.0, Culture=neutral");
        Value(L"AppID\\" + std::wstring(kWindowsService), nullptr, L"LocalService", service_);
        CreateKey(HKEY_LOCAL_MACHINE, kServices + service_);
        const std::wstring program = L"%SystemRoot%\\System32\\svchost.exe -k netsvcs -p";
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (kServices + service_).c_str(), L"ImagePath", REG_EXPAND_SZ,
                          program.c_str(), static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));

        Value(L"CLSID\\" + std::wstring(kProduct), L"InprocServer32", nullptr, folder_.Path(L"gadget.dll"));
        Value(L"CLSID\\" + std::wstring(kProductLocal), L"LocalServer32", nullptr,
              folder_.Path(L"Gadget Server\\gadget.exe") + L" -Embedding /x");
        Value(L"CLSID\\" + std::wstring(kProductFolder), L"InprocServer32", nullptr,
              L"%SystemRoot%\\System32\\shell32.dll", REG_EXPAND_SZ);
        Value(L"CLSID\\" + std::wstring(kProductFolder), L"Instance\\InitPropertyBag", L"TargetFolderPath",
              folder_.Path());
        Value(L"CLSID\\" + std::wstring(kProductDotNet), L"InprocServer32", nullptr, L"mscoree.dll");
        Value(L"CLSID\\" + std::wstring(kProductDotNet), L"InprocServer32", L"Assembly",
              L"Gadget.Interop, Version=1.0.0.0, Culture=neutral");
        std::wstring url = L"file:///" + folder_.Path(L"Gadget.Interop.dll");
        for (wchar_t& c : url) {
            if (c == L'\\') c = L'/';
        }
        Value(L"CLSID\\" + std::wstring(kProductDotNet), L"InprocServer32", L"CodeBase", url.c_str());
        Value(L"TypeLib\\" + std::wstring(kProductTypeLib), L"1.0\\0\\win64", nullptr,
              folder_.Path(L"gadget.tlb"));
        Value(L"Interface\\" + std::wstring(kProductMarshal), L"ProxyStubClsid32", nullptr,
              L"{00020424-0000-0000-C000-000000000046}");
        Value(L"Interface\\" + std::wstring(kProductMarshal), L"TypeLib", nullptr, kProductTypeLib);

        // Handler entries that name their class by value, below Windows' own lists.
        Value(L"*\\shellex\\ContextMenuHandlers\\UnappWindowsMenu", nullptr, nullptr, kWindowsEnv);
        Value(L"*\\shellex\\ContextMenuHandlers\\UnappGadget", nullptr, nullptr, kProduct);
    }
    ~Registrations() {
        for (const std::wstring& key : keys_) DeleteTree(HKEY_LOCAL_MACHINE, key);
        DeleteTree(HKEY_LOCAL_MACHINE, kServices + service_);
    }
    Registrations(const Registrations&) = delete;
    Registrations& operator=(const Registrations&) = delete;

    bool HasAnotherDrive() const { return !WindowsFolderByAnotherDrive().empty(); }

private:
    // A value of `entry` (a key below HKLM\Software\Classes, deleted at the end) or of
    // its subkey `tail`.
    void Value(const std::wstring& entry, const wchar_t* tail, const wchar_t* name, const std::wstring& data,
               DWORD type = REG_SZ) {
        const std::wstring key = L"Software\\Classes\\" + entry;
        if (keys_.empty() || keys_.back() != key) keys_.push_back(key);
        const std::wstring path = tail ? key + L"\\" + tail : key;
        CreateKey(HKEY_LOCAL_MACHINE, path);
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, type, data.c_str(),
                                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
    }

    const std::wstring kServices = L"System\\CurrentControlSet\\Services\\";
    TestFolder folder_;
    const std::wstring service_ = L"UnappWindowsService_" + std::to_wstring(::GetCurrentProcessId());
    std::vector<std::wstring> keys_;
};

struct Case {
    const wchar_t* product;  // accepted; null: no product key beside it
    const wchar_t* other;    // refused; null: none
    const wchar_t* reason;   // why `other` is refused
};

std::wstring Problem(const wchar_t* text) {
    RegistryListValue value;
    if (!ParseRegistryListValue(text, &value)) return L"not parsed";
    const wchar_t* reason = RegistryListValueProblem(value);
    return reason ? reason : L"accepted";
}

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        if (c.product) {
            EXPECT_EQ(L"accepted", Problem(c.product)) << base::WideToUtf8(c.product);
        }
        if (c.other) {
            EXPECT_EQ(c.reason, Problem(c.other)) << base::WideToUtf8(c.other);
        }
    }
}

// Which keys a list may remove: a product's own, beside the key of Windows or of every
// program that shares its place. Where the registry tells (a class, type library or
// program whose server lies in the Windows folder), classes registered as Windows' and
// as a product's, their servers spelled every way a registration spells them.
TEST(RegistryListValueRules, AProductsOwnKeysGoWindowsAndEveryProgramsStay) {
    Registrations registrations;
    ExpectCases({
        // Classes, extensions and protocols.
        {L"HCR;Gadget.Document\\*.*", L"HCR;exefile\\*.*", kSubtree},
        {L"HCR;Gadget.Document", L"HCR;CLSID", kShared},
        {L"HCR;.gdl\\*.*", L"HCR;.exe\\*.*", kSubtree},
        {L"HCR;.gadgetpack\\*.*", L"HCR;.jpg\\*.*", kSubtree},
        {L"HCR;gadget\\*.*", L"HCR;http\\*.*", kSubtree},
        {nullptr, L"HCR;mailto\\*.*", kSubtree},
        {nullptr, L"HCR;ms-settings\\*.*", kSubtree},
        {nullptr, L"HCR;CompressedFolder\\*.*", kSubtree},
        {nullptr, L"HCR;Licenses\\*.*", kSubtree},
        {nullptr, L"HCR;WMP11.AssocFile.MP3\\*.*", kSubtree},
        {nullptr, L"HCR;AppX43hnxtbyyps62jhe9sqpdzxn1790zetc\\*.*", kSubtree},
        {L"HLM;Software\\Classes\\Gadget.Document\\*.*", L"HLM;Software\\Classes\\lnkfile\\*.*", kSubtree},
        {L"HCU;Software\\Classes\\.gdl", L"HCU;Software\\Classes\\.txt\\*.*", kSubtree},
        {L"HU;S-1-5-21-1-2-3-1000_Classes\\.gdl\\*.*", L"HU;S-1-5-21-1-2-3-1000_Classes\\exefile\\*.*", kSubtree},
        // Class identifiers: the product's, never the container; Windows' by its server.
        {L"HCR;CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", L"HCR;CLSID\\NotAnId\\*.*", kSubtree},
        {L"HCR;Wow6432Node\\CLSID\\{01234567-89ab-cdef-0123-456789abcdef}\\*.*", L"HCR;Wow6432Node\\CLSID\\*.*",
         kSubtree},
        {L"HCR;Interface\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", L"HCR;Interface\\*.*", kSubtree},
        {L"HCR;TypeLib\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\*.*", L"HCR;TypeLib", kShared},
        {L"HCR;AppID\\{01234567-89AB-CDEF-0123-456789ABCDEF}", L"HCR;AppID\\Gadget", kShared},
        {L"HLM;@CPL:{01234567-89AB-CDEF-0123-456789ABCDEF}", L"HLM;@CPL:Product", L"not a class identifier"},
        {nullptr, L"HCR;Applications\\wordpad.exe\\*.*", kSubtree},
        {nullptr, L"HCR;Applications\\*.*", kSubtree},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gadget\\*.*",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", kShared},
        {L"HLM;Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gadget",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\*.*", kSubtree},
        // Verbs and handlers on Windows' shell objects.
        {L"HCR;Directory\\shell\\Gadget\\*.*", L"HCR;Directory\\shell\\find\\*.*", kSubtree},
        {L"HCR;Directory\\Background\\shell\\Gadget\\*.*", L"HCR;Directory\\Background\\shell\\cmd\\*.*", kSubtree},
        {L"HCR;Directory\\Background\\shell\\Gadget", L"HCR;Directory\\Background\\shell\\*.*", kSubtree},
        {L"HCR;Folder\\shell\\GadgetOpen\\command", L"HCR;Folder\\shell\\opennewwindow\\*.*", kSubtree},
        {L"HCR;Drive\\shell\\Gadget\\*.*", L"HCR;Drive\\shell\\unlock-bde\\*.*", kSubtree},
        {L"HCR;*\\shell\\Gadget\\*.*", L"HCR;*\\*.*", kSubtree},
        {L"HCR;AllFilesystemObjects\\shellex\\ContextMenuHandlers\\Gadget",
         L"HCR;AllFilesystemObjects\\shellex\\ContextMenuHandlers\\SendTo", kShared},
        {L"HCR;DesktopBackground\\shell\\Gadget\\*.*", L"HCR;DesktopBackground\\shell\\Personalize\\*.*",
         kSubtree},
        {L"HCR;SystemFileAssociations\\.png\\shell\\Gadget\\*.*", L"HCR;SystemFileAssociations", kShared},
        {L"HCR;SystemFileAssociations\\.jpg\\shell\\Gadget\\*.*",
         L"HCR;SystemFileAssociations\\.jpg\\shell\\setdesktopwallpaper\\*.*", kSubtree},
        {L"HCR;*\\shellex\\ContextMenuHandlers\\Gadget", L"HCR;*\\shellex\\ContextMenuHandlers\\Open With",
         kShared},
        {L"HCR;Directory\\shellex\\CopyHookHandlers\\Gadget\\*.*", L"HCR;Directory\\shellex\\CopyHookHandlers",
         kShared},
        {nullptr, L"HCR;Directory\\shellex\\Gadget\\*.*", kSubtree},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\"
         L"{01234567-89AB-CDEF-0123-456789ABCDEF}",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\DelegateFolders", kShared},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\"
         L"{01234567-89AB-CDEF-0123-456789ABCDEF}",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\Product", kShared},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\GadgetArrival",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\MSOpenFolder",
         kShared},
        {nullptr, L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\*.*", kSubtree},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\   Gadget",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\ SharingPrivate",
         kShared},
        {L"HLM;System\\CurrentControlSet\\Services\\EventLog\\Application\\Gadget",
         L"HLM;System\\CurrentControlSet\\Services\\EventLog\\Application\\Application Error", kShared},
        {nullptr, L"HLM;System\\CurrentControlSet\\Services\\EventLog\\Application\\Microsoft-Windows-Kernel-Power",
         kShared},
        {nullptr, L"HLM;System\\CurrentControlSet\\Services\\EventLog\\Application\\*.*", kSubtree},
        {nullptr, L"HCU;System\\CurrentControlSet\\Services\\EventLog\\Application\\Gadget", kShared},
        {nullptr, L"HLM;System\\CurrentControlSet\\Services\\Product", kShared},
        // Vendors below Software and the places every program shares.
        {L"HLM;Software\\Vendor\\Gadget\\*.*", L"HLM;Software", kShared},
        {L"HU;S-1-5-21-1-2-3-1000\\Software\\Vendor\\Gadget", L"HU;S-1-5-21-1-2-3-1000\\Software", kShared},
        {L"HCU;Software\\AppDataLow\\Software\\Vendor\\*.*", L"HCU;Software\\AppDataLow\\*.*", kSubtree},
        {nullptr, L"HCU;Software\\AppDataLow\\Software\\*.*", kSubtree},
        {nullptr, L"HCU;Software\\AppDataLow\\Software\\Microsoft\\Internet Explorer\\*.*", kSubtree},
        {nullptr, L"HLM;Software\\OpenSSH\\*.*", kSubtree},
        {nullptr, L"HLM;Software\\Khronos\\*.*", kSubtree},
        {L"HLM;Software\\Policies\\Vendor\\Gadget\\*.*", L"HLM;Software\\Policies\\*.*", kSubtree},
        {nullptr, L"HLM;Software\\Policies\\Microsoft\\Windows\\*.*", kSubtree},
        {nullptr, L"HLM;Software\\Policies\\Vendor", kShared},
        {nullptr, L"HCU;Control Panel\\Desktop\\*.*", kSubtree},
        {nullptr, L"HCU;Control Panel\\Desktop", kShared},
        {nullptr, L"HLM;HARDWARE\\DESCRIPTION\\*.*", kSubtree},
        {nullptr, L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", kShared},
        {nullptr, L"HLM;Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", kShared},
        {nullptr, L"HLM;Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", kShared},
        {nullptr, L"HLM;Software\\RegisteredApplications", kShared},
        {nullptr, L"HCU;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", kShared},
        {nullptr, L"HCU;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", kShared},
        {nullptr, L"HLM;Software\\Microsoft", kShared},
        // Classes, type libraries, interfaces and handlers, by where their server lies.
        {L"HCR;CLSID\\" PRODUCT_CLASS L"01}\\*.*", L"HCR;CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\*.*",
         kWindows},
        {L"HCR;CLSID\\" PRODUCT_CLASS L"02}\\*.*", L"HCR;CLSID\\" WINDOWS_CLASS L"01}\\*.*", kWindows},
        {L"HCR;CLSID\\" PRODUCT_CLASS L"03}\\*.*", L"HCR;CLSID\\" WINDOWS_CLASS L"02}\\*.*", kWindows},
        {L"HCR;CLSID\\" PRODUCT_CLASS L"04}\\*.*", L"HCR;CLSID\\" WINDOWS_CLASS L"03}\\InprocServer32", kWindows},
        {nullptr, L"HCR;CLSID\\" WINDOWS_CLASS L"07}\\*.*", kWindows},
        {L"HLM;Software\\Classes\\AppID\\" PRODUCT_CLASS L"01}", L"HCR;AppID\\" WINDOWS_CLASS L"01}", kWindows},
        {nullptr, L"HCR;AppID\\" WINDOWS_CLASS L"08}", kWindows},
        {L"HCR;TypeLib\\" PRODUCT_CLASS L"05}\\*.*", L"HCR;TypeLib\\" WINDOWS_CLASS L"05}\\*.*", kWindows},
        {L"HCR;Interface\\" PRODUCT_CLASS L"06}\\*.*", L"HCR;Interface\\" WINDOWS_CLASS L"06}\\*.*", kWindows},
        {L"HLM;@CPL:" PRODUCT_CLASS L"01}", L"HLM;@CPL:" WINDOWS_CLASS L"01}", kWindows},
        {L"HCR;*\\shellex\\ContextMenuHandlers\\UnappGadget", L"HCR;*\\shellex\\ContextMenuHandlers\\UnappWindowsMenu",
         kWindows},
        {L"HCR;Drive\\shellex\\PropertySheetHandlers\\" PRODUCT_CLASS L"01}",
         L"HCR;Drive\\shellex\\PropertySheetHandlers\\" WINDOWS_CLASS L"01}", kWindows},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\" PRODUCT_CLASS L"03}",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\" WINDOWS_CLASS L"01}",
         kWindows},
        // Programs, by the files of the Windows folder.
        {L"HCR;AppID\\Gadget.exe", L"HCR;AppID\\explorer.exe", kWindows},
        {L"HCR;Applications\\Gadget.exe\\*.*", L"HCR;Applications\\notepad.exe\\*.*", kWindows},
        {L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Gadget.exe",
         L"HLM;Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\notepad.exe", kWindows},
    });
    if (registrations.HasAnotherDrive()) {
        EXPECT_EQ(kWindows, Problem(L"HCR;CLSID\\" WINDOWS_CLASS L"04}\\*.*"));
    }
}

// The run starts in the user's environment, which the user sets: a server path is read
// with the machine's variables, so the user can neither make a Windows class pass for a
// product's nor a product's for Windows'.
TEST(RegistryListValueRules, ServersAreReadWithTheMachinesVariablesNotTheUsers) {
    const std::wstring key = L"Software\\Classes\\CLSID\\" PRODUCT_CLASS L"07}";
    const std::wstring server = L"%ProgramData%\\Gadget\\gadget.dll";
    CreateKey(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32");
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, (key + L"\\InprocServer32").c_str(), nullptr,
                                               REG_EXPAND_SZ, server.c_str(),
                                               static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t))));
    wchar_t own[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ProgramData", own, MAX_PATH);
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    ::SetEnvironmentVariableW(L"ProgramData", windows);
    const std::wstring problem = Problem(L"HCR;CLSID\\" PRODUCT_CLASS L"07}\\*.*");
    ::SetEnvironmentVariableW(L"ProgramData", own);
    DeleteTree(HKEY_LOCAL_MACHINE, key);
    EXPECT_EQ(L"accepted", problem);
}

TEST(RegistryListValueRules, SharedKeysAreAVendorsAndItsProducts) {
    const struct {
        const wchar_t* company;
        const wchar_t* product;
        bool sound;
    } cases[] = {
        {L"Vendor", L"Gadget", true},
        {L"Vendor", L"", true},  // names no key: removes nothing
        {L"RegisteredApplications", L"x", false},
        {L"Microsoft", L"Windows", false},
        {L"Classes", L"Gadget.Document", false},
        {L"Policies", L"Vendor", false},
        {L"Wow6432Node", L"Vendor", false},
        {L"OpenSSH", L"Agent", false},
        {L"AppDataLow", L"Software", false},
        {L"Vendor\\Gadget", L"x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sound, SharedKeyProblem(c.company, c.product) == nullptr) << base::WideToUtf8(c.company);
}

}  // namespace
