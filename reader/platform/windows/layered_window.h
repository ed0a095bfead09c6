#pragma once
// Layered windows, as the splash uses them on Windows: the system's functions are bound at run time
// (Windows before 2000 has none), and `transparent` makes one colour of a window see-through, clicks
// there reaching whatever lies beneath.

#include <cstdint>

namespace tavorin {

// The text of the system message box when the functions cannot be bound.
inline constexpr const char* kNoLayeredWindows =
    "Could not load the required libraries. Make sure you are running Windows 2000 or higher.";

// Binds SetLayeredWindowAttributes, GetWindowLongA and SetWindowLongA of user32; false when the
// system lacks them.
bool bindLayeredWindows();

// The window (an HWND) gets the layered style (0x00080000) added to its extended style, and colour (red
// in the lowest byte) becomes its colour key: alpha 0, flag 1 (keying by colour). False when the
// functions are not bound or the system refuses.
bool transparent(void* window, std::uint32_t colour);

} // namespace tavorin
