#pragma once
// Test helpers of the Windows side: shortcuts read back through the shell, names as the file system
// holds them (UTF-16), and the Unix folders of the Wine prefix's user.

#include "installkit/test_home.h"
#include "installkit/windows/windows_platform.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace tavorin::test {

// "کتابخانه ورتاسين" in code page 1256 and as the file system holds it.
inline const std::string kPersianTitle = "\x98\xCA\xC7\xC8\xCE\xC7\xE4\xE5 \xE6\xD1\xCA\xC7\xD3\xED\xE4";
inline const std::wstring kPersianTitleWide =
    L"\u06A9\u062A\u0627\u0628\u062E\u0627\u0646\u0647 \u0648\u0631\u062A\u0627\u0633\u064A\u0646";

// The ANSI code page must be 1256 for the Persian names to come out right (a fa_IR locale under Wine).
inline bool persianCodePage() {
    return GetACP() == 1256;
}

struct Shortcut {
    bool loaded = false;
    std::string path;
    std::string workingDir;
};

// A shortcut file loaded by the shell, by its name as the file system holds it.
inline Shortcut readShortcut(const std::wstring& file) {
    Shortcut out;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
                char buffer[MAX_PATH * 2] = {};
                out.loaded = true;
                if (SUCCEEDED(link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH))) out.path = buffer;
                buffer[0] = 0;
                if (SUCCEEDED(link->GetWorkingDirectory(buffer, sizeof buffer))) out.workingDir = buffer;
            }
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return out;
}

// The names of a folder's entries as the file system holds them, "." and ".." left out.
inline std::vector<std::wstring> wideNames(const std::wstring& dir) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") out.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return out;
}

// The freedesktop trash that Wine's recycle bin fills, as Windows sees it (drive Z: is the Unix root);
// Wine keeps HOME from Windows programs, so scripts/wine-test hands it over as TAVORIN_UNIX_HOME. Empty
// elsewhere.
inline std::string wineTrash() {
    const char* home = std::getenv("TAVORIN_UNIX_HOME");
    if (!home || home[0] != '/') return {};
    std::string p = std::string("Z:") + home + "/.local/share/Trash";
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// The number of entries in the recycle bin, as the shell counts them.
inline long long recycledEntries() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    return SUCCEEDED(SHQueryRecycleBinA(nullptr, &info)) ? info.i64NumItems : -1;
}

inline bool present(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Sets a variable for this process, its C library (the test library reads it with getenv) and the
// programs it starts.
inline void setVariable(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}

} // namespace tavorin::test
