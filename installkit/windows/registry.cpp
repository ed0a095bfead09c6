// The registry through the Win32 API: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, string
// values (REG_SZ). The registry itself matches key and value names without regard to letter case.
#include "installkit/windows/windows_platform.h"

#include <windows.h>

namespace tavorin::installkit::win32 {
namespace {

HKEY rootKey(Root root) {
    return root == Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string rootName(Root root) {
    return root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// An open key, closed when it goes.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    HKEY* out() { return &h_; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

class Win32Registry final : public Registry {
public:
    std::optional<std::string> read(Root root, std::string_view key, std::string_view name) override {
        Key k;
        if (RegOpenKeyExA(rootKey(root), std::string(key).c_str(), 0, KEY_QUERY_VALUE, k.out()) !=
            ERROR_SUCCESS)
            return std::nullopt;
        const std::string valueName(name);
        // The value may grow between asking its size and reading it: ask again then.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExA(k.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                return std::nullopt;
            if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
            std::string data(size, '\0');
            const LONG r = RegQueryValueExA(k.get(), valueName.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(data.data()), &size);
            if (r == ERROR_MORE_DATA) continue;
            if (r != ERROR_SUCCESS) return std::nullopt;
            data.resize(size);
            // The stored terminator, and anything a careless writer left after it, is no part of the text.
            if (const size_t nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
            return data;
        }
        return std::nullopt;
    }

    bool keyExists(Root root, std::string_view key) override {
        Key k;
        return RegOpenKeyExA(rootKey(root), std::string(key).c_str(), 0, KEY_READ, k.out()) == ERROR_SUCCESS;
    }

    void createKey(Root root, std::string_view key) override {
        Key k;
        open(root, key, k);
    }

    void write(Root root, std::string_view key, std::string_view name, std::string_view value) override {
        Key k;
        open(root, key, k);
        const std::string data(value);
        const LONG r = RegSetValueExA(k.get(), std::string(name).c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1));
        if (r != ERROR_SUCCESS)
            throw InstallError("Cannot write the value " + std::string(name) + " of " + rootName(root) +
                               "\\" + std::string(key) + ": " + systemErrorText(int(r)));
    }

    bool deleteKey(Root root, std::string_view key) override {
        if (!keyExists(root, key)) return false;
        return RegDeleteTreeA(rootKey(root), std::string(key).c_str()) == ERROR_SUCCESS;
    }

private:
    // Opens the key for writing, creating it and its missing parents. Throws InstallError.
    static void open(Root root, std::string_view key, Key& k) {
        const LONG r =
            RegCreateKeyExA(rootKey(root), std::string(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE | KEY_READ, nullptr, k.out(), nullptr);
        if (r != ERROR_SUCCESS)
            throw InstallError("Cannot open the key " + rootName(root) + "\\" + std::string(key) + ": " +
                               systemErrorText(int(r)));
    }
};

} // namespace

std::unique_ptr<Registry> makeRegistry() {
    return std::make_unique<Win32Registry>();
}

} // namespace tavorin::installkit::win32
