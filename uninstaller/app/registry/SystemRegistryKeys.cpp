#include "uninstaller/app/registry/SystemRegistryKeys.h"

#include <windows.h>

namespace {

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

template <size_t N>
bool IsIn(const std::wstring_view (&table)[N], std::wstring_view name) {
    for (std::wstring_view known : table) {
        if (IsSameName(name, known)) return true;
    }
    return false;
}

// The system's own classes: the shell's objects, the types Windows runs or opens itself,
// and the containers that hold every program's entries. A product that registers a verb
// or a handler for one of these adds to the system's key, and that key is not its own.
constexpr std::wstring_view kSystemClasses[] = {
    L"*", L"AllFilesystemObjects", L"AppID", L"Applications", L"AppX", L"CLSID", L"Component Categories",
    L"DesktopBackground", L"Directory", L"DirectShow", L"Drive", L"Extensions", L"FileType", L"Filter", L"Folder",
    L"Installer", L"Interface", L"Licenses", L"Local Settings", L"Media Type", L"MediaFoundation", L"MIME",
    L"Network", L"PackagedCom", L"Printers", L"PROTOCOLS", L"Record", L"SystemFileAssociations", L"TypeLib",
    L"Unknown",
    // Types Windows runs, opens or shows itself, and their extensions.
    L"batfile", L"cmdfile", L"comfile", L"cplfile", L"dllfile", L"exefile", L"htafile", L"htmlfile", L"inffile",
    L"inifile", L"InternetShortcut", L"JSFile", L"lnkfile", L"Msi.Package", L"Microsoft.PowerShellScript.1",
    L"ocxfile", L"piffile", L"regfile", L"scrfile", L"sysfile", L"txtfile", L"VBSFile", L"WSFFile", L"xmlfile",
    L"mhtmlfile", L"MSCFile", L"chm.file", L"hlpfile", L"themefile", L"ttffile", L"otffile", L"fonfile",
    L"CERFile", L"PFXFile", L"LibraryFolder", L"SearchFolder", L"Application.Manifest", L"Application.Reference",
    L"RDP.File", L"SHCmdFile", L"rtffile", L"wrifile", L"Wordpad.Document.1",
    L".bat", L".cmd", L".com", L".cpl", L".dll", L".drv", L".exe", L".hta", L".htm", L".html", L".inf", L".ini",
    L".js", L".jse", L".lnk", L".msc", L".msi", L".msp", L".msu", L".ocx", L".pif", L".ps1", L".psm1", L".psd1",
    L".reg", L".scr", L".sys", L".txt", L".url", L".vbs", L".vbe", L".wsf", L".wsh", L".xml", L".chm", L".hlp",
    L".theme", L".themepack", L".cer", L".crt", L".der", L".p7b", L".pfx", L".p12", L".cat", L".evtx",
    L".library-ms", L".search-ms", L".application", L".appref-ms", L".rdp", L".scf", L".website", L".ttf",
    L".ttc", L".otf", L".fon",
    // Documents, pictures, sounds, videos and archives: every program that opens one
    // adds itself to the extension's key, which is none of them alone.
    L".rtf", L".doc", L".docx", L".xls", L".xlsx", L".ppt", L".pptx", L".pdf", L".xps", L".oxps", L".odt", L".ods",
    L".odp", L".csv", L".log", L".wri", L".mht", L".mhtml", L".css", L".json", L".md", L".epub", L".eml", L".vcf",
    L".ics",
    L".jpg", L".jpeg", L".jpe", L".jfif", L".png", L".gif", L".bmp", L".dib", L".tif", L".tiff", L".ico", L".cur",
    L".ani", L".wdp", L".jxr", L".heic", L".heif", L".webp", L".avif", L".svg", L".emf", L".wmf", L".raw", L".dng",
    L".mp3", L".wav", L".wma", L".aac", L".m4a", L".flac", L".mid", L".midi", L".rmi", L".aif", L".aiff", L".aifc",
    L".au", L".snd", L".ogg", L".opus", L".ac3", L".mka", L".m3u", L".m3u8", L".pls", L".wpl", L".cda",
    L".mp4", L".m4v", L".mov", L".avi", L".wmv", L".wm", L".asf", L".asx", L".mkv", L".mpg", L".mpeg", L".mpe",
    L".m2v", L".m1v", L".m2ts", L".mts", L".ts", L".3gp", L".3g2", L".webm", L".vob", L".wtv", L".dvr-ms",
    L".flv", L".ogv",
    L".zip", L".cab", L".7z", L".rar", L".tar", L".gz", L".tgz", L".bz2", L".xz", L".iso", L".img", L".vhd",
    L".vhdx", L".wim", L".appx", L".msix", L".appxbundle", L".msixbundle",
    L"CompressedFolder", L"CABFolder", L"Windows.IsoFile", L"Windows.VhdFile", L"Windows.XPSReachViewer",
    L"jpegfile", L"pngfile", L"giffile", L"Paint.Picture", L"TIFImage.Document", L"icofile", L"AVIFile",
    L"WAVFile", L"MIDFile", L"AIFFFile", L"AUFile",
    // Protocols of Windows and its browser (the ms- family below).
    L"http", L"https", L"ftp", L"ftps", L"file", L"mailto", L"news", L"nntp", L"snews", L"telnet", L"rlogin",
    L"tn3270", L"ldap", L"callto", L"tel", L"sms", L"mms", L"rtsp", L"rtspt", L"rtspu", L"mk", L"res", L"about",
    L"javascript", L"vbscript", L"its", L"mhtml", L"search", L"shell", L"read", L"feed", L"feeds", L"webcal",
    L"webcals", L"geo", L"windowsdefender", L"microsoft-edge", L"microsoft-edge-holographic", L"calculator",
    L"bingmaps", L"mswindowsmusic", L"mswindowsvideo", L"microsoft.windows.camera",
};

// Families of Windows' classes named by a common beginning: the ms- protocols, Windows
// Media Player's and Internet Explorer's file and protocol classes, the browser's.
constexpr std::wstring_view kSystemClassFamilies[] = {
    L"ms-", L"WMP11.AssocFile.", L"WMP11.AssocProtocol.", L"IE.AssocFile.", L"IE.HTTP", L"IE.FTP", L"MSEdge",
};

// "AppX" and 32 letters or digits: the class of a packaged app, which the package
// system keeps.
bool IsPackagedAppClass(std::wstring_view name) {
    constexpr std::wstring_view kHead = L"AppX";
    if (name.size() != kHead.size() + 32 || !BeginsWithName(name, kHead)) return false;
    for (wchar_t c : name.substr(kHead.size())) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) return false;
    }
    return true;
}

// Windows' shell objects whose verb and handler lists every program adds to.
constexpr std::wstring_view kShellObjects[] = {
    L"*", L"AllFilesystemObjects", L"DesktopBackground", L"Directory", L"Drive", L"Folder",
};

constexpr std::wstring_view kHandlerLists[] = {
    L"ContextMenuHandlers", L"DragDropHandlers", L"PropertySheetHandlers", L"CopyHookHandlers", L"ColumnHandlers",
};

// The verbs Windows puts on its shell objects and file types.
constexpr std::wstring_view kSystemVerbs[] = {
    L"open", L"opennew", L"opennewwindow", L"opennewprocess", L"opennewtab", L"explore", L"find", L"edit",
    L"print", L"printto", L"play", L"preview", L"properties", L"runas", L"runasuser", L"openas", L"cmd",
    L"Powershell", L"WSL", L"AnyCode", L"pintohome", L"pintostartscreen", L"Enqueue", L"setdesktopwallpaper",
    L"3D Edit", L"3D Print", L"mount", L"burn", L"install", L"merge", L"Display", L"Personalize",
    L"change-passphrase", L"changepin", L"encrypt-bde", L"encrypt-bde-elev", L"manage-bde", L"resume-bde",
    L"resume-bde-elev", L"unlock-bde", L"UpdateEncryptionSettings", L"UpdateEncryptionSettingsWork",
};

// The handler entries Windows puts in those lists (others are named by their class,
// whose server tells).
constexpr std::wstring_view kSystemHandlers[] = {
    L"Open With", L"Open With EncryptionMenu", L"ModernSharing", L"Sharing", L"EncryptionMenu", L"Offline Files",
    L"WorkFolders", L"EPP", L"CopyAsPathMenu", L"Library Location", L"PintoStartScreen", L"SendTo", L"New",
    L"DesktopSlideshow", L"Compatibility", L"CryptoSignMenu", L"FileSystem", L"PrinterCopyHook",
    L"EnhancedStorageShell", L"PlayTo", L"Play To", L"ShellImagePreview",
};

// Programs of Windows kept outside the Windows folder; the others are found there.
constexpr std::wstring_view kSystemPrograms[] = {
    L"wordpad.exe", L"iexplore.exe", L"wmplayer.exe", L"mspaint.exe", L"msedge.exe", L"WinMail.exe",
    L"PhotoViewer.dll", L"wab.exe", L"ImagingDevices.exe", L"mip.exe",
};

constexpr std::wstring_view kSystemAutoplayHandlers[] = {
    L"MSAutoRun", L"MSOpenFolder", L"MSPromptEachTime", L"MSTakeNoAction", L"MSPlayCDAudioOnArrival",
    L"MSPlayDVDMovieOnArrival", L"MSPlayDVDAudioOnArrival", L"MSPlayHDDVDMovieOnArrival",
    L"MSPlayBluRayOnArrival", L"MSPlayMediaOnArrival", L"MSPlayMusicFilesOnArrival",
    L"MSPlayVideoFilesOnArrival", L"MSShowPicturesOnArrival", L"MSRipCDAudioOnArrival", L"MSCDBurningOnArrival",
    L"MSWPDShellNamespaceHandler", L"MSStorageSenseOnArrival", L"MSVideoCameraOnArrival",
    L"MSPhotoAcquireOnArrival",
};

constexpr std::wstring_view kSystemOverlayIdentifiers[] = {
    L"EnhancedStorageShell", L"Offline Files", L"SharingPrivate",
};

// Event sources of Windows and of the .NET runtime in the Application log; Windows'
// components also log as "Microsoft-Windows-...", ASP.NET as "ASP.NET <version>".
constexpr std::wstring_view kSystemEventSources[] = {
    L"Application Error", L"Application Hang", L"Application Management",
    L"Application Popup", L"CAPI2", L"Chkdsk", L"COM+", L"Defrag", L"Desktop Window Manager",
    L"ESENT", L"EventSystem", L"LoadPerf", L"MsiInstaller", L"MSDTC", L"MSDTC Client", L"PerfDisk", L"Perflib",
    L"PerfNet", L"PerfOS", L"PerfProc", L"RestartManager", L"SceCli", L"SecurityCenter", L"Security-SPP",
    L"SideBySide", L"SPP", L"System Restore", L"User32", L"Userenv", L"VSS", L"Wininit", L"Winlogon",
    L"Windows Error Reporting", L"Windows Search Service", L"WinMgmt", L"Wlclntfy", L"WMI",
    L"Wow64 Emulation Layer", L".NET Runtime", L".NET Runtime Optimization Service",
};

struct MicrosoftContainer {
    std::wstring_view path;
    ContainerEntry entry;
};
constexpr MicrosoftContainer kMicrosoftContainers[] = {
    {L"Windows\\CurrentVersion\\Uninstall", ContainerEntry::Name},
    {L"Windows\\CurrentVersion\\App Paths", ContainerEntry::Program},
    {L"Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace", ContainerEntry::ClassId},
    {L"Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace", ContainerEntry::ClassId},
    {L"Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace", ContainerEntry::ClassId},
    {L"Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers", ContainerEntry::AutoplayHandler},
    {L"Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers", ContainerEntry::OverlayIdentifier},
};

constexpr std::wstring_view kSharedSoftwareKeys[] = {
    L"Classes", L"Microsoft", L"ODBC", L"RegisteredApplications", L"Wow6432Node", L"Khronos",
    // Windows' own components.
    L"OpenSSH", L"Partner", L"DefaultUserEnvironment", L"SyncIntegrationClients",
};
constexpr std::wstring_view kTwoLevelSoftwareKeys[] = {L"Clients", L"Policies"};

constexpr std::wstring_view kClassIdContainers[] = {L"CLSID", L"Interface", L"TypeLib", L"AppID"};

// Overlay identifiers are often written with leading blanks, which sort them first.
std::wstring_view WithoutLeadingBlanks(std::wstring_view name) {
    while (!name.empty() && name.front() == L' ') name.remove_prefix(1);
    return name;
}

}  // namespace

bool IsSameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

bool BeginsWithName(std::wstring_view name, std::wstring_view head) {
    return name.size() >= head.size() && IsSameName(name.substr(0, head.size()), head);
}

bool IsSystemClassName(std::wstring_view name) {
    if (IsIn(kSystemClasses, name) || IsPackagedAppClass(name)) return true;
    for (std::wstring_view family : kSystemClassFamilies) {
        if (BeginsWithName(name, family)) return true;
    }
    return false;
}

size_t ShellObjectLength(const std::vector<std::wstring_view>& parts, size_t at) {
    if (at >= parts.size()) return 0;
    const bool hasNext = at + 1 < parts.size();
    if (IsSameName(parts[at], L"SystemFileAssociations")) return hasNext ? 2 : 0;
    if (!IsIn(kShellObjects, parts[at])) return 0;
    return IsSameName(parts[at], L"Directory") && hasNext && IsSameName(parts[at + 1], L"Background") ? 2 : 1;
}

bool IsHandlerListName(std::wstring_view name) { return IsIn(kHandlerLists, name); }
bool IsSystemVerb(std::wstring_view verb) { return IsIn(kSystemVerbs, verb); }
bool IsSystemHandlerName(std::wstring_view name) { return IsIn(kSystemHandlers, WithoutLeadingBlanks(name)); }
bool IsSystemProgramName(std::wstring_view name) { return IsIn(kSystemPrograms, name); }
bool IsSystemAutoplayHandler(std::wstring_view name) { return IsIn(kSystemAutoplayHandlers, name); }

bool IsSystemOverlayIdentifier(std::wstring_view name) {
    return IsIn(kSystemOverlayIdentifiers, WithoutLeadingBlanks(name));
}

bool IsSystemEventSource(std::wstring_view name) {
    return IsIn(kSystemEventSources, name) || BeginsWithName(name, L"Microsoft-Windows-") ||
           BeginsWithName(name, L"ASP.NET");
}

bool FindProductContainerBelowMicrosoft(std::wstring_view below, ContainerEntry* entry) {
    for (const MicrosoftContainer& container : kMicrosoftContainers) {
        if (!IsSameName(below, container.path)) continue;
        if (entry) *entry = container.entry;
        return true;
    }
    return false;
}

bool IsSharedSoftwareKey(std::wstring_view name) { return IsIn(kSharedSoftwareKeys, name); }
bool IsTwoLevelSoftwareKey(std::wstring_view name) { return IsIn(kTwoLevelSoftwareKeys, name); }
bool IsClassIdContainer(std::wstring_view name) { return IsIn(kClassIdContainers, name); }

bool IsClassIdText(std::wstring_view text) {
    constexpr std::wstring_view kForm = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != kForm.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kForm[i] == L'x' ? !IsHexDigit(text[i]) : text[i] != kForm[i]) return false;
    }
    return true;
}
