// The game's look: palette, shared picture pieces and the lists of pictures each group makes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace assetgen {

/// One picture to write: `name` is the file name under pictures/ without ".png".
struct Picture {
    std::string name;
    std::function<Image()> make;
};

namespace pal {
constexpr Color INK = Hex(0x10213f);    // outlines of everything
constexpr Color NIGHT = Hex(0x0b1838);  // sky at its deepest
constexpr Color DUSK = Hex(0x133a6b);   // mid sky
constexpr Color TEAL = Hex(0x13617a);   // sky glow
constexpr Color ICE_DEEP = Hex(0x2b86c4);
constexpr Color ICE = Hex(0x6fd3f0);
constexpr Color ICE_LIGHT = Hex(0xc4f3ff);
constexpr Color FROST = Hex(0xeefbff);
constexpr Color SNOW = Hex(0xffffff);
constexpr Color SNOW_SHADE = Hex(0xcfe4f5);
constexpr Color SNOW_SHADOW = Hex(0x93b7d9);
constexpr Color WARM = Hex(0xff8a2b);  // buttons, beak, accents
constexpr Color WARM_LIGHT = Hex(0xffc04d);
constexpr Color WARM_DARK = Hex(0xc4501b);
constexpr Color SCARF = Hex(0xe8413c);
constexpr Color SCARF_DARK = Hex(0xa82832);
constexpr Color GOLD = Hex(0xffd54a);
constexpr Color GOLD_DARK = Hex(0xd18a12);
constexpr Color PANEL = Hex(0xeaf6ff);
constexpr Color PANEL_SHADE = Hex(0xb9dcf2);
constexpr Color BLUE_BTN = Hex(0x3aa6e8);
constexpr Color BLUE_BTN_DARK = Hex(0x1d62a8);
constexpr Color GREEN = Hex(0x6ccf4a);
constexpr Color GREEN_DARK = Hex(0x2f8a2e);
constexpr Color RED = Hex(0xe94b4b);
constexpr Color RED_DARK = Hex(0xa3262e);
}  // namespace pal

inline const std::string FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Groups of pictures, each entry made on demand (the generator may make them in parallel).
std::vector<Picture> WorldPictures();
std::vector<Picture> CharacterPictures();
std::vector<Picture> UiPictures();

// Pieces shared between groups.
/// The ice block, `size` pixels square.
Image IceBlock(int size);
/// The frozen ice item, a faceted glowing crystal; `glow` adds its halo.
Image IceGem(int size, bool glow);

/// A ground piece of style 0..6, 680×70 (block band on rows 10..61); `capAtLeft` puts the
/// rounded end at x = 0.
Image GroundPiece(int style, bool capAtLeft, uint32_t seed);

/// One drawing of the climber; angles in radians, offsets in frame pixels (80 px frame).
struct PenguinPose {
    float bob = 0.0f;      ///< body moved down by this much
    float tilt = 0.0f;     ///< body turned, positive leans forward (right)
    float squash = 1.0f;   ///< >1 wide and low, <1 tall and thin
    Vec2 footBack{-7, 0};  ///< feet relative to their rest spots
    Vec2 footFront{7, 0};
    float footBackTurn = 0.0f;
    float footFrontTurn = 0.0f;
    float wingBack = 0.3f;  ///< flipper angles from hanging down, positive swings forward
    float wingFront = -0.3f;
    float scarfWave = 0.0f;  ///< phase of the scarf tail
    float scarfLift = 0.0f;  ///< 0 hanging, 1 blown straight back
    enum class Eyes { Open, Happy, Closed, Wide, Crossed } eyes = Eyes::Open;
    bool beakOpen = false;
    float turn = 0.0f;  ///< whole figure turned around its feet (falling over)
    int stars = 0;      ///< dizzy stars around the head
    float starPhase = 0.0f;
};
/// The climber in a `size`×`size` frame; in an 80 px frame its soles rest on row 77.
Image Penguin(const PenguinPose& pose, int size = 80);
PenguinPose WalkPose(int frame, int frames);

/// Text in the game's lettering: gradient fill from `top` to `bottom`, outline `line` of
/// `width`, and a shadow below. Empty when the font is missing.
Image Lettering(const std::string& text, int pointSize, Color top, Color bottom, Color line,
                float width);

}  // namespace assetgen
