// The shell's services: shortcuts (shell links), starting the installed program, registering a
// library and the recycle bin.
#include "installkit/windows/windows_platform.h"

#include <cstdio>
#include <cstring>
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace tavorin::installkit::win32 {
namespace {

// COM for this thread while a shell call needs it; a thread that has it already keeps its own.
class ComScope {
public:
    // A repeated initialisation in the same mode also counts as success and must be matched by
    // CoUninitialize. If the thread runs COM in another mode the call fails; COM stays usable, and
    // the destructor must not undo what this object did not start.
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

// Owns one reference to a COM object and releases it at the end. out() does not release an earlier
// pointer, so fill each ComPtr once. Declare it after the ComScope: locals are destroyed in
// reverse order, and Release must come before CoUninitialize.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// Adds the code in hexadecimal, as the system may have no text for it; "0x80070005" needs 11 of
// the 16 bytes with its terminator.
std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return systemErrorText(int(hr)) + " (" + code + ")";
}

class Win32Shell final : public Shell {
public:
    // The title's bytes are the file name: in the ANSI code page they read as the Persian title.
    std::string shortcutFileName(std::string_view title) override { return std::string(title) + ".lnk"; }

    void saveShortcut(const std::string& linkPath, const std::string& target, const std::string& workingDir,
                      std::string_view) override {
        ComScope com;
        // Throws each time, so the steps after a failed call are never reached with an unset
        // pointer.
        auto fail = [&](const char* step, HRESULT hr) {
            throw InstallError("Cannot save the shortcut " + linkPath + " (" + step +
                               "): " + hresultText(hr));
        };
        ComPtr<IShellLinkA> link;
        HRESULT hr =
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out());
        if (FAILED(hr)) fail("shell link", hr);
        if (FAILED(hr = link->SetPath(target.c_str()))) fail("path", hr);
        if (FAILED(hr = link->SetWorkingDirectory(workingDir.c_str()))) fail("working directory", hr);
        ComPtr<IPersistFile> file;
        if (FAILED(hr = link->QueryInterface(IID_IPersistFile, file.out()))) fail("persist file", hr);
        // Saving wants a wide path: the single-byte one read in the system's ANSI code page.
        if (FAILED(hr = file->Save(wideFromAnsi(linkPath).c_str(), TRUE))) fail("save", hr);
    }

    bool startProgram(const std::string& file, const std::string& workingDir) override {
        ComScope com;
        const HINSTANCE h =
            ShellExecuteA(nullptr, "open", file.c_str(), nullptr, workingDir.c_str(), SW_SHOW);
        // ShellExecuteA returns a number in the guise of a handle: above 32 means success, and
        // lower values are error codes.
        return reinterpret_cast<INT_PTR>(h) > 32;
    }

    // Does its best without reporting: a missing file, one that does not load or one without
    // DllRegisterServer is passed over, and the entry's own result is not looked at.
    void registerServer(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return;
        // A file that is no library must not raise the system's error box.
        const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        HMODULE lib = LoadLibraryA(path.c_str());
        // Restored before the entry runs, so only the loading is affected by the changed mode.
        SetErrorMode(mode);
        if (!lib) return;
        using Entry = HRESULT(WINAPI*)();
        if (auto entry =
                reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(lib, "DllRegisterServer"))))
            entry();
        FreeLibrary(lib);
    }

    // Returns an empty string on success and otherwise a reason to show.
    std::string moveToTrash(const std::string& path) override {
        const std::string source = recyclePath(path);
        RecycleBuffer buffer;
        if (source.empty() || !fillRecycleBuffer(source, buffer))
            return "the path is longer than the " + std::to_string(kRecyclePathLimit) +
                   " characters the recycle bin takes; it stays where it is";
        SHFILEOPSTRUCTA op{};
        op.hwnd = nullptr;
        op.wFunc = FO_DELETE;
        op.pFrom = buffer.data();
        op.pTo = nullptr;
        op.fFlags = FILEOP_FLAGS(kRecycleFlags);
        // The result is the shell's own kind of code, not always a system error number, so it is
        // shown as a number and not passed to systemErrorText.
        const int r = SHFileOperationA(&op);
        if (r != 0) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%X", unsigned(r));
            return std::string("the shell's file operation failed (") + code + ")";
        }
        // A cancelled operation can still return 0, so this flag has to be checked as well.
        if (op.fAnyOperationsAborted) return "the shell's file operation was cancelled";
        return {};
    }
};

} // namespace

// The shell expects a list of paths, each ended by a null and the whole list by one more. Zeroing
// the buffer first supplies both, so it must have room for two nulls beyond the longest path.
bool fillRecycleBuffer(std::string_view path, RecycleBuffer& buffer) {
    buffer.fill('\0');
    if (path.empty() || path.size() > kRecyclePathLimit) return false;
    std::memcpy(buffer.data(), path.data(), path.size());
    return true;
}

// Makes the path absolute, since the shell may delete a file given by a relative path for good
// instead of recycling it. A path over the limit is tried in its short form, which needs an
// existing file; if that fails too, the result is empty and moveToTrash leaves the file alone.
std::string recyclePath(const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return {};
    if (n <= kRecyclePathLimit) return std::string(full, n);
    char shortPath[MAX_PATH * 4];
    const DWORD m = GetShortPathNameA(full, shortPath, sizeof shortPath);
    if (m == 0 || m > kRecyclePathLimit) return {};
    return std::string(shortPath, m);
}

std::unique_ptr<Shell> makeShell() {
    return std::make_unique<Win32Shell>();
}

} // namespace tavorin::installkit::win32
