/*
 * Finds three user32 functions by name, keeps their pointers in one shared table, and uses them to
 * key out a colour of a window.
 */
#include "reader/platform/windows/layered_window.h"

#include <windows.h>

namespace tavorin {

namespace {
using SetAttributes = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using GetLong = LONG(WINAPI*)(HWND, int);
using SetLong = LONG(WINAPI*)(HWND, int, LONG);

struct Functions {
    SetAttributes setAttributes = nullptr;
    GetLong getLong = nullptr;
    SetLong setLong = nullptr;
};

Functions& bound() {
    static Functions f;
    return f;
}

template <class F> F entry(HMODULE lib, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}
} // namespace

bool bindLayeredWindows() {
    Functions& f = bound();
    // A table only partly filled counts as unbound, so the next call looks all three up again.
    if (f.setAttributes && f.getLong && f.setLong) return true;
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (!user32) user32 = LoadLibraryA("user32.dll");
    if (!user32) return false;
    f.setAttributes = entry<SetAttributes>(user32, "SetLayeredWindowAttributes");
    f.getLong = entry<GetLong>(user32, "GetWindowLongA");
    f.setLong = entry<SetLong>(user32, "SetWindowLongA");
    return f.setAttributes && f.getLong && f.setLong;
}

bool transparent(void* window, std::uint32_t colour) {
    if (!bindLayeredWindows()) return false;
    const Functions& f = bound();
    const HWND h = static_cast<HWND>(window);
    const LONG style = f.getLong(h, GWL_EXSTYLE);
    // The style must be on before the key is set, since the system refuses a key for a window that
    // is not layered; the OR keeps the other style bits.
    f.setLong(h, GWL_EXSTYLE, style | 0x00080000);                         // WS_EX_LAYERED
    // The mask clears the top byte, so 0xFFC0C0C0 becomes 0xC0C0C0.
    return f.setAttributes(h, COLORREF(colour & 0xFFFFFF), 0, 1) != FALSE; // LWA_COLORKEY
}

} // namespace tavorin
