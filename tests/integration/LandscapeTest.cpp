// A screen wider than tall: the game runs in a portrait frame in its middle, as on a phone of the
// design shape, with the sides drawn around it; other screens are the frame themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/GameManager.h"
#include "platform/core/Screen.h"
#include "platform/render/Display.h"
#include "platform/render/Picture.h"
#include "platform/storage/Files.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

using fc::Screen;

// Puts back the host screen the other tests expect.
class HostScreen final {
public:
    HostScreen(int w, int h) { Screen::SetHostScreen(w, h); }
    ~HostScreen() { Screen::SetDeviceSize(640, 1136); }
};

TEST(Landscape, TheGameSeesAPhoneShapedFrameAndTouchesLandInIt) {
    const struct {
        int w, h;
        Screen::Frame frame;  // also the device screen the game reads
        int renderW, renderH;
    } cases[] = {
        {1920, 1080, {655, 0, 609, 1080}, 640, 1136}, {1280, 720, {437, 0, 406, 720}, 640, 1136},
        {2560, 1080, {975, 0, 609, 1080}, 640, 1136},  // ultra-wide
        {1136, 640, {387, 0, 361, 640}, 640, 1136},    // a phone turned on its side
        {1001, 1000, {218, 0, 564, 1000}, 640, 1136},  // just wider than tall
        {1000, 1000, {0, 0, 1000, 1000}, 1136, 1136},  // square: the rule keeps it
        {640, 1136, {0, 0, 640, 1136}, 640, 1136},    {750, 1334, {0, 0, 750, 1334}, 640, 1138},
        {1440, 2960, {0, 0, 1440, 2960}, 640, 1315},  {1536, 2048, {0, 0, 1536, 2048}, 852, 1136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const HostScreen screen(c.w, c.h);
        EXPECT_EQ(Screen::HostFrame(), c.frame);
        EXPECT_EQ(Screen::Width(), c.frame.width);
        EXPECT_EQ(Screen::Height(), c.frame.height);
        EXPECT_EQ(Screen::HostWidth(), c.w);
        GameManager gm;
        gm.SetResolution();
        ASSERT_EQ(Screen::RenderWidth(), c.renderW);
        ASSERT_EQ(Screen::RenderHeight(), c.renderH);

        // A window filling that screen: its middle is the frame's, and a touch anywhere on it,
        // on a side too, lands inside the frame; the sides land on the frame's edges.
        auto touch = [&](float x, float y) {
            return fc::Display::WindowToRender({x, y}, c.w, c.h, c.renderW, c.renderH);
        };
        const fc::Vec2 middle = touch(c.w / 2.0f, c.h / 2.0f);
        EXPECT_NEAR(middle.x, c.renderW / 2.0f, 1.0f);
        EXPECT_NEAR(middle.y, c.renderH / 2.0f, 1.0f);
        for (const fc::Vec2 p : {fc::Vec2{0.0f, 0.0f}, fc::Vec2{c.w - 1.0f, c.h - 1.0f},
                                 fc::Vec2{1.0f, c.h / 2.0f}, fc::Vec2{c.w - 1.0f, c.h / 2.0f}}) {
            const fc::Vec2 r = touch(p.x, p.y);
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LT(r.x, c.renderW);
            EXPECT_GE(r.y, 0.0f);
            EXPECT_LT(r.y, c.renderH);
        }
        if (c.frame.width < c.w) {
            EXPECT_EQ(touch(1.0f, c.h / 2.0f).x, 0.0f);
            EXPECT_EQ(touch(c.w - 1.0f, c.h / 2.0f).x, c.renderW - 0.5f);
            EXPECT_NEAR(touch(1.0f, c.h / 2.0f).y, c.renderH / 2.0f, 1.0f);
        }
    }
}

std::optional<fc::Picture> Shot(const fc::test::TempDir& dir, const std::string& screen) {
    const std::string shot = dir.Path() + "/" + screen + ".png";
    fc::test::RunCommand(std::string(FROSTCLIMB_BIN) +
                         " --headless --server file:///nonexistent-frostclimb-content/ --seed 3"
                         " --frames 300 --screen " +
                         screen + " --data-dir " + dir.Path() + "/" + screen +
                         " --screenshot 300:" + shot + " --dump-ui " + dir.Path() + "/" + screen +
                         ".json");
    const std::optional<std::string> bytes = fc::ReadFile(shot);
    return bytes ? fc::Picture::Decode(*bytes) : std::nullopt;
}

// The mean of the red, green and blue bytes over a column range.
double Brightness(const fc::Picture& p, int x0, int x1) {
    double sum = 0.0;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum += p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + c];
    return sum / (3.0 * p.height * (x1 - x0));
}

TEST(Landscape, AHeadlessShotOfAWideScreenShowsTheFrameWithItsSidesDrawn) {
    const fc::test::TempDir dir("frostclimb-landscape");
    const std::optional<fc::Picture> wide = Shot(dir, "1920x1080");
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->width, 1920);
    ASSERT_EQ(wide->height, 1080);
    const nlohmann::json ui =
        nlohmann::json::parse(fc::ReadFile(dir.Path() + "/1920x1080.json").value_or("{}"));
    EXPECT_EQ(ui["screen"], nlohmann::json::array({640, 1136}));

    // The home screen in the frame (656..1264), and the sides not black, dimmer than it.
    const double frame = Brightness(*wide, 700, 1220);
    const double left = Brightness(*wide, 0, 600);
    const double right = Brightness(*wide, 1320, 1920);
    EXPECT_GT(left, 4.0);
    EXPECT_GT(right, 4.0);
    EXPECT_LT(left, frame);
    EXPECT_LT(right, frame);

    // A portrait screen's shot is its frame alone, as before.
    const std::optional<fc::Picture> phone = Shot(dir, "750x1334");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->width, 640);
    EXPECT_EQ(phone->height, 1138);
}

}  // namespace
