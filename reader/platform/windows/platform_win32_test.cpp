// The reader's Windows services under Wine: the layered window and the system's message box (with a
// display: skipped without one), and the player control's registration.
#include "reader/platform/player_registration.h"
#include "reader/platform/test_support.h"
#include "reader/platform/windows/layered_window.h"
#include "reader/platform/windows/system_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <windows.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

// Polls every 50 ms on the calling thread, so 10 seconds means 200 tries, plus a last one after
// the final sleep. The predicate may run many times and may store what it finds.
template <class Pred> bool waitFor(Pred pred, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

TEST(Win32LayeredWindow, TheColourKeyMakesOneColourSeeThrough) {
    ASSERT_TRUE(bindLayeredWindows());
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "splash", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                             nullptr, nullptr);
    if (!w) GTEST_SKIP() << "no display to make a window on";
    ASSERT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    // The key's bytes all differ (red 01, green FF, blue 00), so swapping red and blue would give
    // 0x01FF00 and fail the comparison below; silver reads the same either way.
    const std::uint32_t silver = 0xC0C0C0, key = 0x00FF01; // red in the lowest byte
    EXPECT_TRUE(transparent(w, key));
    EXPECT_NE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_NE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0) << "the other styles stay";
    COLORREF got = 0;
    // Starts at a value other than the expected 0, so the check proves that the call filled it in.
    BYTE alpha = 99;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(w, &got, &alpha, &flags));
    EXPECT_EQ(got, COLORREF(key));
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(flags, DWORD(LWA_COLORKEY));
    // The window is layered by now; a second call has to replace the earlier key.
    EXPECT_TRUE(transparent(w, silver));
    GetLayeredWindowAttributes(w, &got, &alpha, &flags);
    EXPECT_EQ(got, COLORREF(silver));
    DestroyWindow(w);
}

TEST(Win32SystemBox, TheScreenTestAsksWithYesAndNo) {
    // The process id keeps FindWindowW from picking up the box of another test run.
    const std::string caption = "اعلام " + std::to_string(GetCurrentProcessId());
    const std::string text =
        "حداقل رزوليشن سيستم جهت اجراي برنامه 1024 * 768 مي باشد، آيا مايل به تغيير آن مي باشيد؟";
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count is room enough; the
    // resize then trims to the units written.
    std::wstring wideCaption(caption.size(), L'\0'), shown(512, L'\0');
    wideCaption.resize(MultiByteToWideChar(CP_UTF8, 0, caption.data(), int(caption.size()),
                                           wideCaption.data(), int(wideCaption.size())));
    std::atomic<bool> answered{false};
    // The box holds up the calling thread until it is answered, so the answer has to come from a
    // second one.
    std::thread user([&] {
        // The user reads the question and answers Yes.
        HWND box = nullptr;
        waitFor([&] { return (box = FindWindowW(nullptr, wideCaption.c_str())) != nullptr; }, 10);
        if (!box) return;
        // The return value counts the characters copied without the closing NUL, which trims the
        // 512-character buffer to the text itself.
        shown.resize(GetDlgItemTextW(box, 0xFFFF, shown.data(), int(shown.size())));
        answered = PostMessageW(box, WM_COMMAND, IDYES, 0);
    });
    const int answer = systemMessageBox(text, caption, kSystemBoxYesNoQuestion, true);
    // shown is a plain string written by the other thread; it may be read only after this join.
    user.join();
    // An answer of 0 skips the test just when no Yes was posted; a 0 despite the posted Yes goes
    // on and fails below.
    if (answer == 0 && !answered) GTEST_SKIP() << "no display to show a box on";
    EXPECT_EQ(answer, kSystemBoxYes);
    std::wstring wideText(text.size(), L'\0');
    wideText.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wideText.data(),
                                        int(wideText.size())));
    EXPECT_EQ(shown, wideText);
}

TEST(Win32PlayerRegistration, RegistersTheControlSilentlyWhereItExists) {
    test::ScratchDir dir;
    const PathResolver paths(dir.path());
    EXPECT_FALSE(startPlayerRegistration(paths)) << "no DLL\\flash.ocx";
    fs::create_directories(dir.path() / "DLL");
    fs::copy_file(TEST_SERVER, dir.path() / "DLL" / "flash.ocx");
    const fs::path mark = dir.path() / "mark";
    // Set before the start because the child process gets its copy of the environment when it is
    // created; clearing it afterwards does not reach that copy.
    _putenv_s("TAVORIN_TEST_SERVER_MARK", mark.string().c_str());
    EXPECT_TRUE(startPlayerRegistration(paths)) << "system error " << GetLastError();
    _putenv_s("TAVORIN_TEST_SERVER_MARK", "");
    // The start does not wait for regsvr32, so the mark is polled for up to 20 seconds; comparing
    // the whole content keeps a half-written file from counting.
    EXPECT_TRUE(waitFor([&] { return test::readBytes(mark) == "registered\n"; }, 20)) << "regsvr32 ran";
}

} // namespace
