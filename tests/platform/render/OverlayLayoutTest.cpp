/*
 * Checks where overlay boxes place their text, buttons, pictures and rows, first as plain
 * rectangles and then as pixels. The layout tests pass a HostOverlay with a target size to
 * OverlayLayout::For and compare the returned rectangles. The drawing tests show the overlay
 * through HostOverlays, let a Display draw a frame and read pixels back at the places the layout
 * names, so layout and drawing must agree. HostOverlays is shared state, so these tests clear it
 * before showing an overlay and again at the end.
 */
#include "platform/render/OverlayLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/host/HostOverlays.h"
#include "platform/render/Display.h"
#include "platform/render/Picture.h"

namespace fc {
namespace {

const std::string LONG_ENGLISH =
    "Could not connect to the network. Please check your connection and try again. If the "
    "problem goes on, restart the game and make sure that no other program blocks it.";
const std::string LONG_KOREAN =
    "네트워크에 연결할 수 없습니다. 연결 상태를 확인한 후 다시 시도해 주세요. 문제가 계속되면 "
    "게임을 다시 시작하고 다른 프로그램이 연결을 막고 있지 않은지 확인해 주세요.";
// This text and the Chinese one contain no spaces, so they wrap only if lines may break between
// characters.
const std::string LONG_JAPANESE =
    "ネットワークに接続できません。通信環境をご確認のうえ、もう一度お試しください。問題が続く場合は"
    "ゲームを再起動し、ほかのアプリが通信を妨げていないかご確認ください。";
const std::string LONG_CHINESE =
    "無法連線至網路，請檢查網路連線後再試一次。如果問題持續發生，請重新啟動遊戲並確認沒有其他程式阻擋連線。"
    "若仍無法連線，請稍後再試，或聯絡我們的客服團隊。";

bool Inside(const Rect& inner, const Rect& outer) {
    // Half a pixel of slack on each side, for edges that were rounded on their own.
    const float e = 0.5f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e &&
           inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

// What every boxed layout keeps to, whatever its text.
void ExpectWellFormed(const OverlayLayout& l, int w, int h, const std::string& what) {
    const Rect target{0, 0, static_cast<float>(w), static_cast<float>(h)};
    EXPECT_TRUE(Inside(l.box, target)) << what;
    EXPECT_TRUE(Inside(l.message, l.box)) << what;
    EXPECT_TRUE(Inside(l.title, l.box)) << what;
    // Lies left of the target, so the first button passes; after that each button must start at or
    // beyond the right edge of the one before.
    float right = -1.0f;
    for (const Rect& b : l.buttons) {
        EXPECT_TRUE(Inside(b, l.box)) << what;
        EXPECT_GE(b.y, l.message.y + l.message.height) << what << ": buttons under the message";
        EXPECT_GE(b.x, right) << what << ": buttons side by side, in order";
        right = b.x + b.width;
    }
}

TEST(OverlayLayout, DialogBoxGrowsWithItsTextInEveryScript) {
    struct Case {
        const char* what;
        std::string message;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {
        {"English", LONG_ENGLISH, {"OK"}},
        {"Korean", LONG_KOREAN, {"Yes", "no"}},
        {"Japanese", LONG_JAPANESE, {"OK"}},
        {"Chinese", LONG_CHINESE, {"Yes", "no"}},
    };
    // Portrait and landscape: the width limit is a share of the target's width, so the same text
    // wraps differently in the two.
    for (const auto& [w, h] : {std::pair{640, 1136}, std::pair{1136, 640}}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + " at " + std::to_string(w);
            // Same title and buttons as the long version, so a difference between the two boxes
            // can come only from the message.
            const OverlayLayout small = OverlayLayout::For(w, h, {0, "dialog", "", "OK?", c.buttons});
            const OverlayLayout big = OverlayLayout::For(w, h, {0, "dialog", "", c.message, c.buttons});
            ExpectWellFormed(small, w, h, what + " short");
            ExpectWellFormed(big, w, h, what + " long");
            EXPECT_LE(big.box.width, OverlayLayout::MAX_BOX_WIDTH * w + 0.5f) << what;
            EXPECT_GT(big.box.width, small.box.width) << what << ": wider up to the limit";
            // More lines of the same font: the box grew by them.
            EXPECT_GT(big.message.height, 1.8f * big.messageSize) << what;
            EXPECT_GT(big.box.height, small.box.height + 0.8f * big.messageSize) << what;
            EXPECT_EQ(big.messageSize, small.messageSize) << what << ": it fitted, no shrinking";
            // The wrap width is the message rect's width cut to whole pixels, so lines broken at
            // it stay within the rect.
            EXPECT_EQ(big.messageWrap, static_cast<int>(big.message.width)) << what;
        }
    }
}

TEST(OverlayLayout, MessageTallerThanTheScreenShrinksItsFont) {
    std::string huge;
    // Twelve copies of a text that already needs several lines are too tall for 1136 pixels at the
    // normal size, which leaves a smaller font as the way to fit.
    for (int i = 0; i < 12; ++i) huge += LONG_KOREAN + "\n";
    const OverlayLayout normal = OverlayLayout::For(640, 1136, {0, "dialog", "", "OK?", {"OK"}});
    const OverlayLayout l = OverlayLayout::For(640, 1136, {0, "dialog", "Title", huge, {"OK"}});
    ExpectWellFormed(l, 640, 1136, "huge");
    EXPECT_LT(l.messageSize, normal.messageSize);
    EXPECT_LE(l.box.height, 1136.0f);
    EXPECT_EQ(l.titleSize, normal.titleSize) << "only the message gives way";
}

TEST(OverlayLayout, BoxIsAtLeastItsButtonsRowAndFullScreenPutsThemTopRight) {
    // The one-letter message needs almost no width, so here the row of buttons decides how wide
    // the box becomes.
    const OverlayLayout three =
        OverlayLayout::For(640, 1136, {0, "dialog", "", "x", {"Retry later", "Settings", "Close"}});
    ExpectWellFormed(three, 640, 1136, "three buttons");
    ASSERT_EQ(three.buttons.size(), 3u);
    EXPECT_GT(three.buttons[0].width, 100.0f);

    HostOverlay ad{0, "interstitial", "Advertisement", "", {"Close"}};
    ad.fullScreen = true;
    const OverlayLayout full = OverlayLayout::For(640, 1136, ad);
    EXPECT_EQ(full.box, (Rect{0, 0, 640, 1136}));
    EXPECT_EQ(full.picture, full.box);
    ASSERT_EQ(full.buttons.size(), 1u);
    // 320 is the middle of the 640 wide target: the button must lie wholly in the right half, and
    // its lower edge in the top 200 pixels.
    EXPECT_GT(full.buttons[0].x, 320.0f);
    EXPECT_LT(full.buttons[0].y + full.buttons[0].height, 200.0f);
    EXPECT_LE(full.buttons[0].x + full.buttons[0].width, 640.0f);
}

TEST(OverlayLayout, ThumbnailAndRowsTakeTheirRoomBetweenMessageAndButtons) {
    HostOverlay page{0, "share", "Social network", "Climbed 12 lines!", {"POST", "CLOSE"}};
    page.link = "https://example.org/frostclimb";
    // Blank pixels will do, as only the shape counts here: 200 x 100 gives the ratio of 2 checked
    // below.
    page.picture = std::make_shared<Picture>(Picture{200, 100, std::vector<std::uint8_t>(200 * 100 * 4)});
    const OverlayLayout l = OverlayLayout::For(640, 1136, page);
    ExpectWellFormed(l, 640, 1136, "share page");
    EXPECT_NEAR(l.picture.width / l.picture.height, 2.0f, 0.01f) << "keeps its aspect";
    // From here down the order is message, picture, link, buttons, none of them overlapping the
    // next.
    EXPECT_GE(l.picture.y, l.message.y + l.message.height);
    EXPECT_GE(l.link.y, l.picture.y + l.picture.height);
    EXPECT_LE(l.link.y + l.link.height, l.buttons[0].y);

    HostOverlay board{0, "leaderboard", "Leaderboard", "", {"CLOSE"}};
    for (int i = 0; i < 10; ++i) board.rows.push_back({std::to_string(i + 1), "Player", "100", i == 3});
    const OverlayLayout b = OverlayLayout::For(640, 1136, board);
    ExpectWellFormed(b, 640, 1136, "leaderboard");
    ASSERT_EQ(b.rows.size(), 10u);
    // Rows may overlap by half a pixel, the slack for rounding, but must run downwards in the
    // order given.
    for (size_t i = 1; i < b.rows.size(); ++i) EXPECT_GE(b.rows[i].y, b.rows[i - 1].y + b.rows[i - 1].height - 0.5f);
    EXPECT_TRUE(Inside(b.rows.back(), b.box));
    EXPECT_LE(b.rows.back().y + b.rows.back().height, b.buttons[0].y);
}

// The frame as drawn: every pixel outside the box is the plain backdrop, so no glyph ran out.
TEST(OverlayLayout, LongKoreanAndJapaneseMessagesAreDrawnInsideTheBox) {
    // No objects are created, so the frame holds just the backdrop and the overlay.
    Engine engine;
    auto display = Display::Create(true, 640, 1136, "test");
    ASSERT_NE(display, nullptr);
    // With the variable unset, getenv returns null and no files are written.
    const char* shots = std::getenv("FROSTCLIMB_OVERLAY_SHOTS");  // a folder to look at them
    for (const auto& [name, message] :
         {std::pair{"korean", LONG_KOREAN}, std::pair{"japanese", LONG_JAPANESE}}) {
        HostOverlays::Clear();
        HostOverlays::Show({0, "dialog", "", message, {"Yes", "no"}}, nullptr);
        // Laid out from the overlay that HostOverlays now holds, at the size of the display, so
        // these are the rectangles the drawn frame has to match.
        const OverlayLayout l = OverlayLayout::For(640, 1136, HostOverlays::Snapshot().back());
        display->DrawFrame(engine);
        if (shots) display->SaveScreenshot(std::string(shots) + "/dialog_" + name + ".png");
        const std::optional<Picture> frame = display->ReadPixels();
        ASSERT_TRUE(frame);
        // Four bytes a pixel, row after row: pixel (2, 1) starts at (640 + 2) x 4 = 2568. The
        // pointer leads into the picture in frame and is good only as long as that lives.
        const auto at = [&](int x, int y) { return &frame->rgba[(static_cast<size_t>(y) * 640 + x) * 4]; };
        // The corner pixel lies outside the box and stands for the backdrop everywhere, which
        // works because the backdrop is one plain colour.
        const std::uint8_t* backdrop = at(0, 0);
        int strays = 0, ink = 0;
        for (int y = 0; y < 1136; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::uint8_t* p = at(x, y);
                // The box's edges are rounded to whole pixels when filled.
                const bool inBox = Rect{l.box.x - 1, l.box.y - 1, l.box.width + 2, l.box.height + 2}
                                       .Contains({x + 0.5f, y + 0.5f});
                if (!inBox && (p[0] != backdrop[0] || p[1] != backdrop[1] || p[2] != backdrop[2])) ++strays;
                // Pixels are tested at their centres, hence the 0.5. A red value below 100 counts
                // as ink, so this relies on dark text on a lighter box.
                if (l.message.Contains({x + 0.5f, y + 0.5f}) && p[0] < 100) ++ink;
            }
        EXPECT_EQ(strays, 0) << name;
        // No strays alone would also hold for a message that was never drawn; the ink count rules
        // that out.
        EXPECT_GT(ink, 2000) << name << ": the message is drawn in its rect";
    }
    HostOverlays::Clear();
}

}  // namespace
}  // namespace fc

namespace fc {
namespace {

// The service screens as drawn: the interstitial's poster over the whole frame, the marked
// leaderboard row, the share page's thumbnail.
TEST(OverlayLayout, ServiceScreensDrawTheirPicturesAndRows) {
    Engine engine;
    auto display = Display::Create(true, 640, 1136, "test");
    ASSERT_NE(display, nullptr);
    const char* shots = std::getenv("FROSTCLIMB_OVERLAY_SHOTS");
    Picture red{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 0)};
    // Red and alpha are set to 255 and the rest stays 0, which makes an opaque pure red that is
    // easy to tell from the other parts of the screen.
    for (size_t i = 0; i < red.rgba.size(); i += 4) red.rgba[i] = red.rgba[i + 3] = 255;
    const auto picture = std::make_shared<const Picture>(red);

    HostOverlay ad{0, "interstitial", "Advertisement", "", {"Close"}};
    ad.picture = picture;
    ad.fullScreen = true;
    HostOverlay board{0, "leaderboard", "Leaderboard", "", {"Close"}};
    const char* names[] = {"Mina", "Jun", "Player", "Aki", "Sora"};
    // Scores run from 900 down to 500. The third row, index 2, is marked as the player's own and
    // is looked up again at the end.
    for (int i = 0; i < 5; ++i)
        board.rows.push_back({std::to_string(i + 1), names[i], std::to_string(900 - 100 * i), i == 2});
    HostOverlay share{0, "share", "Social network", LONG_JAPANESE, {"Post", "Close"}};
    share.link = "https://frostclimb.example/s";
    share.picture = picture;

    for (const auto& [name, overlay] : {std::pair{"interstitial", ad}, std::pair{"leaderboard", board},
                                        std::pair{"share", share}}) {
        HostOverlays::Clear();
        HostOverlays::Show(overlay, nullptr);
        const OverlayLayout l = OverlayLayout::For(640, 1136, overlay);
        display->DrawFrame(engine);
        if (shots) display->SaveScreenshot(std::string(shots) + "/" + name + ".png");
        // The leaderboard has no picture to sample; its marked row is checked after the loop.
        if (!overlay.picture) continue;
        // The centre shows the picture even where it is scaled to fit and leaves bars around it,
        // as on the full-screen page.
        const Vec2 c = l.picture.Center();
        const Color at = display->ReadPixel(static_cast<int>(c.x), static_cast<int>(c.y));
        EXPECT_GT(at.r, 0.9f) << name << ": the picture is drawn in its rect";
        EXPECT_LT(at.g, 0.1f) << name;
    }
    // The interstitial's poster is scaled to fit: 2:1 on a tall frame is 640 x 320, centred.
    const OverlayLayout adLayout = OverlayLayout::For(640, 1136, ad);
    HostOverlays::Clear();
    // Shown again because the loop ended with the share page on screen.
    HostOverlays::Show(ad, nullptr);
    display->DrawFrame(engine);
    // 568 is half of 1136, so the poster covers 408 to 728. Sampling at x = 5 shows that it
    // reaches the left edge.
    EXPECT_GT(display->ReadPixel(5, 568).r, 0.9f);
    // 568 - 170 = 398 is ten pixels above the poster's top edge at 408; a poster stretched over
    // the frame would be red here.
    EXPECT_LT(display->ReadPixel(5, 568 - 170).r, 0.1f) << "black above the fitted picture";
    const Rect& close = adLayout.buttons.at(0);
    EXPECT_LT(display->ReadPixel(static_cast<int>(close.x + 2), static_cast<int>(close.y + 2)).r, 0.5f);

    HostOverlays::Clear();
    HostOverlays::Show(board, nullptr);
    display->DrawFrame(engine);
    const OverlayLayout b = OverlayLayout::For(640, 1136, board);
    // The lookup is checked: if the row were absent, at() would throw and fail the test instead of
    // reading past the end.
    const Rect& marked = b.rows.at(2);
    // Two pixels in from the corner, to read the row's fill rather than its text. Strong red with
    // weak blue is a warm tint, which a white or grey row would not pass.
    const Color row = display->ReadPixel(static_cast<int>(marked.x + 2), static_cast<int>(marked.y + 2));
    EXPECT_GT(row.r, 0.9f);
    EXPECT_LT(row.b, 0.6f) << "the player's own row is highlighted";
    HostOverlays::Clear();
}

}  // namespace
}  // namespace fc
