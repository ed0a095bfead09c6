#include "installkit/test_home.h"

#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

using installkit::Root;

const char* const kKey = "Software\\Microsoft\\windows\\CurrentVersion\\uninstall\\Tavorin";

TEST(IniRegistry, KeysAndValueNamesIgnoreLetterCaseAndKeepTheirOrder) {
    ScratchHome h;
    auto p = h.platform();
    p.registry->write(Root::LocalMachine, kKey, "UninstallString", "/opt/Tavorin/Uninstall.exe");
    p.registry->write(Root::LocalMachine, kKey, "MainProgram", "/opt/Tavorin/Tavorin.exe");
    p.registry->write(Root::LocalMachine, kKey, "DisplayName", "Tavorin");
    const char* other = "SOFTWARE\\microsoft\\Windows\\currentversion\\Uninstall\\tavorin";
    EXPECT_EQ(p.registry->read(Root::LocalMachine, other, "mainprogram"), "/opt/Tavorin/Tavorin.exe");
    EXPECT_TRUE(p.registry->keyExists(Root::LocalMachine, other));
    EXPECT_FALSE(p.registry->keyExists(Root::CurrentUser, kKey)) << "the roots are apart";
    EXPECT_EQ(p.registry->read(Root::LocalMachine, kKey, "Author"), std::nullopt);

    // Rewriting a value under another spelling replaces it where it stands.
    p.registry->write(Root::LocalMachine, other, "MAINPROGRAM", "/srv/T/Tavorin.exe");
    const std::string file = readBytes(
        h.env().machineKeys + "/Software/Microsoft/windows/CurrentVersion/uninstall/Tavorin/key.ini");
    EXPECT_EQ(file, std::string("[") + kKey +
                        "]\nUninstallString=/opt/Tavorin/Uninstall.exe\nMainProgram=/srv/T/Tavorin.exe\n"
                        "DisplayName=Tavorin\n");
    // Several values at once land as one write after the other would.
    p.registry->writeValues(Root::LocalMachine, other,
                            {{"Author", "A"}, {"displayname", "T"}, {"Publisher", "P"}, {"AUTHOR", "B"}});
    EXPECT_EQ(readBytes(h.env().machineKeys +
                        "/Software/Microsoft/windows/CurrentVersion/uninstall/Tavorin/key.ini"),
              std::string("[") + kKey +
                  "]\nUninstallString=/opt/Tavorin/Uninstall.exe\nMainProgram=/srv/T/Tavorin.exe\n"
                  "DisplayName=T\nAuthor=B\nPublisher=P\n");

    EXPECT_TRUE(p.registry->deleteKey(Root::LocalMachine, other));
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));
    EXPECT_TRUE(
        p.registry->keyExists(Root::LocalMachine, "Software\\Microsoft\\windows\\CurrentVersion\\uninstall"));
    EXPECT_FALSE(p.registry->deleteKey(Root::LocalMachine, kKey));
}

TEST(IniRegistry, AnyBytesSurviveAsNamesAndValues) {
    ScratchHome h;
    auto p = h.platform();
    // These would be misread if written raw: a name holding '=', names that look like a heading or
    // a comment, line breaks, and a literal \x41 that must not turn into A. The explicit length 4
    // keeps the zero byte and what follows it in the string.
    const std::pair<std::string, std::string> cases[] = {
        {"a=b", "x=y"},
        {"[section", "line\nbreak\r\n"},
        {";comment", "back\\slash \\x41"},
        {"Vazirmatn (TrueType)", std::string("\xDA\xA9\x00\xFF", 4)},
        {"", "default value"},
    };
    for (const auto& [n, v] : cases)
        p.registry->write(Root::CurrentUser, "Fonts", n, v);
    // Reading through a second platform shows that the values came from the files and not from
    // memory.
    auto again = h.platform();
    for (const auto& [n, v] : cases)
        EXPECT_EQ(again.registry->read(Root::CurrentUser, "fonts", n), v) << n;
}

TEST(IniRegistry, NamesThatAreNoFolderNamesOpenNoKey) {
    ScratchHome h;
    auto p = h.platform();
    // Each key has one name that plainName refuses. write must throw for it, while keyExists just
    // answers false.
    for (const char* key : {"Software\\..\\..", "Software\\.", "a/b", "Software\\key.ini"}) {
        EXPECT_THROW(p.registry->write(Root::LocalMachine, key, "v", "x"), installkit::InstallError) << key;
        EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, key)) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(h.root() / "v"));
}

} // namespace
} // namespace tavorin::test
