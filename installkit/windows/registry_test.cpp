/*
 * Checks the registry implementation against the real Windows registry, through the Platform that
 * makePlatform builds. Each test works below a key named after the process id, and OwnKey removes
 * that key when the test ends, even if an ASSERT leaves it early. Where the wrapper alone would
 * prove too little, the tests call the Win32 functions directly. The keys lie under the
 * local-machine root, so the process needs the right to write there.
 */
#include "installkit/test_home.h"
#include "installkit/windows/test_support.h"

#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

using installkit::Root;

// A key of this test process's own below the local-machine root, gone again at the end.
struct OwnKey {
    std::string name = "Software\\Tavorin tests\\Run " + std::to_string(GetCurrentProcessId());
    installkit::Platform p = installkit::win32::makePlatform();
    // The destructor's body runs before the members are destroyed, so p and name are still usable
    // here. The result is ignored, because a test may have created no key.
    ~OwnKey() { p.registry->deleteKey(Root::LocalMachine, name); }
};

TEST(Win32Registry, RoundTripUnderTheMachineRootWithAnotherLetterCase) {
    OwnKey k;
    auto& r = *k.p.registry;
    const std::string key = k.name + "\\uninstall\\Tavorin";
    r.createKey(Root::LocalMachine, key);
    r.write(Root::LocalMachine, key, "UninstallString", "C:\\Program Files\\Tavorin\\Uninstall.exe");
    r.write(Root::LocalMachine, key, "MainProgram", "C:\\Program Files\\Tavorin\\Tavorin.exe");
    r.write(Root::LocalMachine, key, "DisplayName", kPersianTitle);

    // Swaps the case of each ASCII letter: 'u' (117) becomes 'U' (85), so "uninstall\Tavorin"
    // turns into "UNINSTALL\tAVORIN".
    std::string other = key;
    for (char& c : other)
        c = char(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
    EXPECT_EQ(r.read(Root::LocalMachine, other, "mainPROGRAM"), "C:\\Program Files\\Tavorin\\Tavorin.exe");
    EXPECT_EQ(r.read(Root::LocalMachine, other, "displayname"), kPersianTitle) << "code page 1256 bytes";
    EXPECT_TRUE(r.keyExists(Root::LocalMachine, other));
    EXPECT_FALSE(r.keyExists(Root::CurrentUser, key)) << "the roots are apart";
    EXPECT_EQ(r.read(Root::LocalMachine, key, "Author"), std::nullopt);

    // Another spelling of a value's name replaces it; the system's own reader sees the same string.
    r.write(Root::LocalMachine, other, "MAINPROGRAM", "D:\\T\\Tavorin.exe");
    char data[64] = {};
    DWORD size = sizeof data, type = 0;
    // Read without the wrapper under the first spelling, so a second value created beside the old
    // one would show up as the old path.
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "MainProgram", RRF_RT_ANY, &type, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(data, "D:\\T\\Tavorin.exe");

    // A key goes with its values and subkeys; a key that is not there is reported so.
    r.write(Root::LocalMachine, key + "\\Sub", "x", "y");
    EXPECT_TRUE(r.deleteKey(Root::LocalMachine, other));
    EXPECT_FALSE(r.keyExists(Root::LocalMachine, key));
    // Deleting the key must leave its parent in place.
    EXPECT_TRUE(r.keyExists(Root::LocalMachine, k.name + "\\uninstall"));
    EXPECT_FALSE(r.deleteKey(Root::LocalMachine, key));
}

TEST(Win32Registry, ValuesThatAreNoStringsReadAsMissing) {
    OwnKey k;
    k.p.registry->createKey(Root::LocalMachine, k.name);
    const DWORD number = 7;
    // Written directly, because the Registry's own write stores strings only.
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, k.name.c_str(), "Count", REG_DWORD, &number, sizeof number),
              ERROR_SUCCESS);
    EXPECT_EQ(k.p.registry->read(Root::LocalMachine, k.name, "Count"), std::nullopt);
    k.p.registry->write(Root::LocalMachine, k.name, "", "default value");
    EXPECT_EQ(k.p.registry->read(Root::LocalMachine, k.name, ""), "default value");
}

} // namespace
} // namespace tavorin::test
