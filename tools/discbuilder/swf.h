#pragma once
// A small writer of uncompressed SWF movies for the menu: bitmaps (DefineBitsLossless2), rectangles
// filled with a bitmap or a colour (DefineShape), buttons whose release sends a GetURL
// (DefineButton2), placement and one frame. Sizes and positions are in pixels; the file stores twips.

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin::swf {

// A button part shown in some of the button's states.
struct ButtonPart {
    uint16_t character = 0;
    uint8_t states = 0; // bits of the states below
    uint16_t depth = 1;
    int x = 0, y = 0; // offset from the button's origin, pixels
};
inline constexpr uint8_t StateUp = 0x01, StateOver = 0x02, StateDown = 0x04, StateHitTest = 0x08;

class Movie {
public:
    Movie(int widthPx, int heightPx, uint8_t version = 8, uint8_t framesPerSecond = 24);

    void setBackground(uint8_t r, uint8_t g, uint8_t b);
    // Pixels as premultiplied ARGB, four bytes a pixel in the order A, R, G, B, rows top down.
    uint16_t defineBitmap(int w, int h, const std::vector<uint8_t>& argb);
    // A w x h rectangle at the origin showing the bitmap at its natural size.
    // A w x h shape filled with the bitmap, which holds scale pixels a unit (2: a picture for screens
    // at 200 %, drawn at half its size).
    uint16_t defineBitmapShape(uint16_t bitmap, int w, int h, int scale = 1);
    uint16_t defineColourShape(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    // A button whose release (over-down to over-up) runs GetURL(url, target).
    uint16_t defineButton(const std::vector<ButtonPart>& parts, const std::string& url,
                          const std::string& target);
    void place(uint16_t character, uint16_t depth, int xPx, int yPx);
    void showFrame();

    // The whole file; the movie takes no more tags afterwards.
    std::vector<uint8_t> finish();

private:
    void tag(uint16_t code, const std::vector<uint8_t>& body);
    uint16_t nextId() { return nextId_++; }
    int width_, height_;
    uint8_t version_, fps_;
    uint16_t frames_ = 0;
    uint16_t nextId_ = 1;
    std::vector<uint8_t> tags_;
};

// GetURL target for an fscommand: AVM1's fscommand(c, a) is GetURL("FSCommand:" + c, a).
inline std::string fsCommandUrl(const std::string& command) {
    return "FSCommand:" + command;
}

} // namespace tavorin::swf
