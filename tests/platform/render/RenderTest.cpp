#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Material.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

constexpr Color RED{1, 0, 0, 1};
constexpr Color BLUE{0, 0, 1, 1};
constexpr Color BLACK{0, 0, 0, 1};

// A picture whose top `topRows` rows are one colour and the rest another.
Picture TwoColour(int w, int h, int topRows, Color top, Color bottom) {
    Picture p{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = y < topRows ? top : bottom;
            std::uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = static_cast<std::uint8_t>(c.r * 255);
            px[1] = static_cast<std::uint8_t>(c.g * 255);
            px[2] = static_cast<std::uint8_t>(c.b * 255);
            px[3] = static_cast<std::uint8_t>(c.a * 255);
        }
    return p;
}

std::shared_ptr<Sprite> Solid(Color c, int size = 100) {
    return Sprite::FromTexture(Texture::FromPicture(TwoColour(size, size, size, c, c)));
}

::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 0.02f) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), want ("
           << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// The play camera of the game's layout: 640 x 1136 render pixels, 100 pixels per unit.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = Display::Create(true, 640, 1136, "test");
        ASSERT_NE(display, nullptr);
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->SetLocalPosition({3.2f, 5.68f, -10.0f});
        camera = cam->AddComponent<Camera>();
    }

    SpriteRenderer* AddSprite(const std::string& name, std::shared_ptr<Sprite> sprite, Vec3 at,
                              int order = 0) {
        GameObject* o = engine.CreateObject(name);
        o->SetLocalPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->SetSprite(std::move(sprite));
        sr->SetSortingOrder(order);
        return sr;
    }

    Color Draw(int x, int y) {
        display->DrawFrame(engine);
        return display->ReadPixel(x, y);
    }

    Engine engine;
    std::unique_ptr<Display> display;
    Camera* camera = nullptr;
};

TEST_F(RenderTest, SpriteLightsThePixelsOfItsWorldPosition) {
    AddSprite("red", Solid(RED), {1.0f, 1.0f, 0.0f});
    display->DrawFrame(engine);
    // One unit centred on (1, 1): pixels 50..150 across, 986..1086 down.
    EXPECT_TRUE(Near(display->ReadPixel(100, 1036), RED));
    EXPECT_TRUE(Near(display->ReadPixel(52, 988), RED));
    EXPECT_TRUE(Near(display->ReadPixel(147, 1083), RED));
    EXPECT_TRUE(Near(display->ReadPixel(47, 1036), BLACK));
    EXPECT_TRUE(Near(display->ReadPixel(153, 1036), BLACK));
    EXPECT_TRUE(Near(display->ReadPixel(100, 983), BLACK));

    // Pivot at the bottom-left corner and a scale of 2: the picture grows up and right.
    auto corner = Sprite::FromTexture(Texture::FromPicture(TwoColour(100, 100, 100, BLUE, BLUE)),
                                      {0.0f, 0.0f});
    SpriteRenderer* blue = AddSprite("blue", corner, {4.0f, 6.0f, 0.0f});
    blue->Object().SetLocalScale({2.0f, 2.0f, 1.0f});
    display->DrawFrame(engine);
    EXPECT_TRUE(Near(display->ReadPixel(595, 340), BLUE));   // world (7.95, 6.68)
    EXPECT_TRUE(Near(display->ReadPixel(395, 340), BLACK));  // just left of world x 4
}

TEST_F(RenderTest, SortingOrderEnabledFlagsAndTheFader) {
    SpriteRenderer* red = AddSprite("red", Solid(RED), {3.2f, 5.68f, 0.0f}, 5);
    SpriteRenderer* blue = AddSprite("blue", Solid(BLUE), {3.2f, 5.68f, 0.0f}, 1);
    EXPECT_TRUE(Near(Draw(320, 568), RED)) << "higher order drawn over, though made first";

    red->SetSortingOrder(0);
    EXPECT_TRUE(Near(Draw(320, 568), BLUE));
    blue->SetEnabled(false);
    EXPECT_TRUE(Near(Draw(320, 568), RED)) << "a disabled renderer draws nothing";
    red->Object().SetActive(false);
    EXPECT_TRUE(Near(Draw(320, 568), BLACK)) << "neither does one on an inactive object";
    red->Object().SetActive(true);

    // The fader: a white square stretched over the view, in front of everything.
    SpriteRenderer* fader = AddSprite("fader", Sprite::WhiteSquare(), {3.2f, 5.68f, 0.0f}, 30000);
    fader->Object().SetLocalScale({20.0f, 20.0f, 1.0f});
    fader->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    AddSprite("later", Solid(BLUE), {1.0f, 1.0f, 0.0f}, 100);
    EXPECT_TRUE(Near(Draw(320, 568), BLACK));
    EXPECT_TRUE(Near(Draw(100, 1036), BLACK));
    EXPECT_TRUE(Near(Draw(0, 0), BLACK));
    EXPECT_TRUE(Near(Draw(639, 1135), BLACK));
    fader->SetColor({0.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_TRUE(Near(Draw(320, 568), {0.5f, 0.0f, 0.0f, 1.0f})) << "half faded red";
    fader->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Near(Draw(320, 568), RED));

    // It covers the interface too, while a lower-ordered sprite stays behind it.
    GameObject* canvasObj = engine.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    GameObject* panel = engine.CreateObject("Panel", canvasObj);
    panel->AddComponent<RectTransform>()->SetSizeDelta({200.0f, 200.0f});
    panel->AddComponent<Image>()->SetColor(BLUE);
    EXPECT_TRUE(Near(Draw(320, 568), BLUE)) << "the interface over the world";
    fader->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Near(Draw(320, 568), BLACK)) << "the fader over the interface";
    fader->SetSortingOrder(SpriteRenderer::IN_FRONT_OF_INTERFACE - 1);
    EXPECT_TRUE(Near(Draw(320, 568), BLUE));
}

TEST_F(RenderTest, SharedMaterialOffsetScrollsTheTextureWithWrapping) {
    // Top half red, bottom half blue; 100 x 100 pixels around the view's centre (270..370,
    // 518..618).
    auto texture = Texture::FromPicture(TwoColour(100, 100, 50, RED, BLUE));
    SpriteRenderer* bg = AddSprite("bg", Sprite::FromTexture(texture), {3.2f, 5.68f, 0.0f});
    auto material = Material::Create(texture);
    bg->SetSharedMaterial(material);

    struct Case {
        Vec2 offset;
        int row;  // within the sprite, from its top
        Color expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, 10, RED},   {{0.0f, 0.0f}, 90, BLUE},  {{0.0f, 0.5f}, 10, BLUE},
        {{0.0f, 0.5f}, 90, RED},   {{0.0f, 0.25f}, 10, BLUE}, {{0.0f, 0.25f}, 50, RED},
        {{0.0f, 0.25f}, 90, BLUE}, {{0.0f, 1.5f}, 10, BLUE},  {{0.0f, -0.5f}, 10, BLUE},
        {{0.5f, 0.0f}, 10, RED},  // a horizontal shift leaves horizontal bands alone
    };
    for (const Case& c : cases) {
        material->SetMainTextureOffset(c.offset);
        EXPECT_TRUE(Near(Draw(320, 518 + c.row), c.expected))
            << "offset (" << c.offset.x << ", " << c.offset.y << ") row " << c.row;
    }

    // Left half red, right half blue, shifted by half its width: the halves swap.
    auto columns = Picture{100, 100, {}};
    columns.rgba.resize(100 * 100 * 4);
    for (int i = 0; i < 100 * 100; ++i) {
        const bool left = i % 100 < 50;
        columns.rgba[i * 4 + 0] = left ? 255 : 0;
        columns.rgba[i * 4 + 2] = left ? 0 : 255;
        columns.rgba[i * 4 + 3] = 255;
    }
    material->SetMainTexture(Texture::FromPicture(columns));
    material->SetMainTextureOffset({0.5f, 0.0f});
    EXPECT_TRUE(Near(Draw(280, 568), BLUE));
    EXPECT_TRUE(Near(Draw(360, 568), RED));
}

TEST_F(RenderTest, SheetRegionsAndRenderResolutionChanges) {
    // A sheet of two frames side by side; the sprite shows only the right one.
    Picture sheet = TwoColour(200, 100, 100, RED, RED);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) {
            std::uint8_t* px = &sheet.rgba[(static_cast<size_t>(y) * 200 + x) * 4];
            px[0] = 0;
            px[2] = 255;
        }
    auto right = Sprite::Create(Texture::FromPicture(sheet), PixelRect{100, 0, 100, 100});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->WorldSize(), Vec2(1.0f, 1.0f));
    AddSprite("frame", right, {3.2f, 5.68f, 0.0f});
    EXPECT_TRUE(Near(Draw(275, 568), BLUE));
    EXPECT_TRUE(Near(Draw(365, 568), BLUE));

    // Half the resolution: half the pixels per unit; the texture is uploaded again.
    display->SetRenderResolution(320, 568);
    EXPECT_EQ(display->RenderWidth(), 320);
    EXPECT_TRUE(Near(Draw(160, 284), BLUE));
    EXPECT_TRUE(Near(Draw(160 + 28, 284), BLACK));
    std::optional<Picture> frame = display->ReadPixels();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 568);

    EXPECT_EQ(Sprite::Create(Texture::FromPicture(sheet), PixelRect{300, 0, 10, 10}), nullptr)
        << "outside the sheet";
    EXPECT_EQ(Texture::FromPicture(Picture{2, 2, {1, 2, 3}}), nullptr)
        << "pixels do not match the size";
}

// A file's pixels are decoded when first drawn, dropped once the renderer has them, and decode
// again for a new renderer; a file broken after loading draws nothing rather than failing.
TEST_F(RenderTest, FileTexturesDecodeWhenDrawnAndLetTheRendererKeepThePixels) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fc-texture-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const Picture red = TwoColour(100, 100, 100, RED, RED);
    ASSERT_TRUE(red.SavePng((dir / "red.png").string()));
    ASSERT_TRUE(TwoColour(8, 8, 8, RED, RED).SavePng((dir / "tiny.png").string()));
    std::ofstream(dir / "text.png") << "not a picture";

    std::shared_ptr<Texture> texture = Texture::Load((dir / "red.png").string());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 100);
    EXPECT_EQ(texture->Height(), 100);
    EXPECT_FALSE(texture->PixelsInMemory()) << "nothing drew it yet";
    EXPECT_EQ(Texture::Load((dir / "red.png").string()), texture) << "one texture per path";
    EXPECT_TRUE(Texture::Load((dir / "tiny.png").string())->PixelsInMemory())
        << "a small picture is decoded at once";
    EXPECT_EQ(Texture::Load((dir / "text.png").string()), nullptr);
    EXPECT_EQ(Texture::Load((dir / "missing.png").string()), nullptr);

    AddSprite("red", Sprite::FromTexture(texture), {1.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Near(Draw(100, 1036), RED));
    EXPECT_FALSE(texture->PixelsInMemory()) << "the renderer holds the uploaded copy";
    EXPECT_EQ(texture->Pixels(), red) << "asked for, the pixels decode again";

    texture->ReleasePixels();
    display->SetRenderResolution(320, 568);
    EXPECT_TRUE(Near(Draw(50, 518), RED)) << "uploaded again to the new renderer";

    // Broken on disk after loading: drawn as transparent, at the size the layout used.
    std::shared_ptr<Texture> broken = Texture::Load((dir / "red.png").string());
    Texture::ClearCache();
    std::ofstream(dir / "red.png", std::ios::trunc) << "gone";
    texture->ReleasePixels();
    const Picture& clear = broken->Pixels();
    EXPECT_EQ(clear.width, 100);
    EXPECT_EQ(clear.height, 100);
    EXPECT_TRUE(std::all_of(clear.rgba.begin(), clear.rgba.end(), [](std::uint8_t b) { return b == 0; }));
    std::filesystem::remove_all(dir);
}

// What the window's warm-up does off the frame loop: pixels decoded elsewhere, then uploaded
// before the first draw, which then needs the file no more.
TEST_F(RenderTest, PixelsDecodedElsewhereAreTakenOnceAndAPreloadIsWhatDraws) {
    test::TempDir dir("adopt");
    const Picture blue = TwoColour(100, 100, 100, BLUE, BLUE);
    ASSERT_TRUE(blue.SavePng(dir.File("blue.png")));
    std::shared_ptr<Texture> texture = Texture::Load(dir.File("blue.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Path(), dir.File("blue.png"));

    const struct {
        const char* name;
        Picture picture;
        bool taken;
    } cases[] = {
        {"another size", TwoColour(50, 100, 100, BLUE, BLUE), false},
        {"no picture", Picture{}, false},
        {"the file's size", blue, true},
        {"pixels in memory already", TwoColour(100, 100, 100, RED, RED), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texture->AdoptPixels(c.picture), c.taken);
    }
    EXPECT_EQ(texture->Pixels(), blue);
    const std::shared_ptr<Texture> made = Texture::FromPicture(blue);
    EXPECT_FALSE(made->AdoptPixels(blue)) << "a picture's texture has no file to stand for";
    EXPECT_EQ(made->Path(), "");

    display->Preload(texture);
    EXPECT_FALSE(texture->PixelsInMemory()) << "the renderer holds the uploaded copy";
    EXPECT_NE(texture->Slot().owner, 0u);
    std::ofstream(dir.File("blue.png"), std::ios::trunc) << "gone";
    AddSprite("blue", Sprite::FromTexture(texture), {1.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Near(Draw(100, 1036), BLUE)) << "drawn from the upload, not from the file";
    Texture::ClearCache();
}

TEST_F(RenderTest, ScreenshotWritesTheFrameAsDrawn) {
    AddSprite("red", Solid(RED), {1.0f, 1.0f, 0.0f});
    display->DrawFrame(engine);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fc-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "frame.png";
    ASSERT_TRUE(display->SaveScreenshot(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::optional<Picture> saved =
        Picture::Decode({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, *display->ReadPixels());
    const std::uint8_t* px = &saved->rgba[(1036u * 640 + 100) * 4];
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);

    EXPECT_FALSE(display->SaveScreenshot((dir / "missing" / "frame.png").string()));
    std::filesystem::remove_all(dir);
}

TEST(Letterbox, KeepsTheFramesAspectInAnyWindow) {
    struct Case {
        int outW, outH, renderW, renderH;
        PixelRect expected;
    };
    const Case cases[] = {
        {640, 1136, 640, 1136, {0, 0, 640, 1136}},     // exact fit
        {1920, 1080, 640, 1136, {656, 0, 608, 1080}},  // wide window: bars left and right
        {640, 2000, 640, 1136, {0, 432, 640, 1136}},   // tall window: bars above and below
        {320, 568, 640, 1136, {0, 0, 320, 568}},       // smaller, same aspect
        {0, 600, 640, 1136, {0, 0, 0, 0}},             // minimised
        {800, 600, 0, 1136, {0, 0, 0, 0}},             // no frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::Letterbox(c.outW, c.outH, c.renderW, c.renderH), c.expected)
            << c.outW << "x" << c.outH << " showing " << c.renderW << "x" << c.renderH;

    // The window's centre is the frame's centre; a point on the left bar is on its left edge.
    EXPECT_EQ(Display::WindowToRender({960.0f, 540.0f}, 1920, 1080, 640, 1136),
              Vec2(320.0f, 568.0f));
    EXPECT_EQ(Display::WindowToRender({100.0f, 540.0f}, 1920, 1080, 640, 1136), Vec2(0.0f, 568.0f));
    EXPECT_EQ(Display::WindowToRender({5.0f, 5.0f}, 0, 0, 640, 1136), Vec2(0.0f, 0.0f));
}

TEST(InitialWindowSize, TakesTheDeviceShapeAsLargeAsTheDesktopAllows) {
    struct Case {
        int screenW, screenH, usableW, usableH;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {1136, 640, 1920, 1052, {1681, 947}},  // landscape phone: a wide window
        {640, 1136, 1920, 1052, {533, 947}},   // portrait phone: tall, fits 1080 high
        {320, 568, 1920, 1052, {533, 947}},    // small screens scale up too
        {4000, 3000, 1280, 720, {864, 648}},   // large ones down
        {640, 1136, 0, 0, {640, 1136}},        // no desktop known: the screen's own size
        {0, 1136, 1920, 1052, {1, 1}},         // bad screen size: still a window
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::InitialWindowSize(c.screenW, c.screenH, c.usableW, c.usableH),
                  c.expected)
            << c.screenW << "x" << c.screenH << " on " << c.usableW << "x" << c.usableH;
}

// Per-glyph fonts: CJK glyphs come from the fallback face, about one em wide each, where the
// Latin face's missing-glyph box would be much narrower.
TEST(TextRasterizer, SetsLatinKoreanJapaneseAndChineseText) {
    for (const char* font :
         {TextRasterizer::LATIN_FONT, TextRasterizer::FALLBACK_FONT, TextRasterizer::HANGUL_FONT})
        EXPECT_TRUE(std::filesystem::exists(font))
            << font << " is missing: scripts/deps installs the fonts";
    struct Case {
        const char* text;
        int cjkGlyphs;
    };
    const Case cases[] = {{"BEST 42", 0}, {"최고 점수", 4}, {"ベストスコア", 6}, {"最高分数", 4}};
    for (const Case& c : cases) {
        std::optional<Picture> p = TextRasterizer::Render(c.text, TextStyle{40});
        ASSERT_TRUE(p) << c.text;
        int inked = 0;
        for (size_t i = 3; i < p->rgba.size(); i += 4) inked += p->rgba[i] > 128;
        EXPECT_GT(inked, 200) << c.text;
        EXPECT_GE(p->width, static_cast<int>(c.cjkGlyphs * 40 * 0.9)) << c.text;
    }
    EXPECT_FALSE(TextRasterizer::Render("", TextStyle{40}));
    EXPECT_FALSE(TextRasterizer::Render("   ", TextStyle{40}));
    EXPECT_TRUE(TextRasterizer::Render("bad \xff\xfe utf-8 \xe2\x82", TextStyle{40}))
        << "shown with replacements";
}

TEST(TextRasterizer, WrapsAtSpacesAndBetweenCjkCharacters) {
    TextStyle one{30};
    TextStyle wrapped{30};
    wrapped.wrapWidth = 200;
    for (const char* text :
         {"The quick brown fox jumps over the lazy dog", "一二三四五六七八九十一二三四五"}) {
        std::optional<Picture> line = TextRasterizer::Render(text, one);
        std::optional<Picture> block = TextRasterizer::Render(text, wrapped);
        ASSERT_TRUE(line && block) << text;
        EXPECT_GT(line->width, 200) << text;
        EXPECT_LE(block->width, 200) << text;
        EXPECT_GE(block->height, 2 * line->height) << text;
    }
    // One word wider than the line is broken between letters rather than overflowing.
    std::optional<Picture> word =
        TextRasterizer::Render("Supercalifragilisticexpialidocious", wrapped);
    ASSERT_TRUE(word);
    EXPECT_LE(word->width, 200);
}

// Set in real faces, the lines fall where the breaker allows: a Korean word stays whole and
// a Japanese line never starts with the question mark.
TEST(TextRasterizer, WrapsKoreanAtSpacesAndKeepsClosingPunctuationOnItsLine) {
    struct Case {
        const char* text;
        const char* fitsExactly;  // the wrap width: what a break between any syllables fills
        const char* widestLine;
    };
    const Case cases[] = {
        {"연결 상태를 확인한 후", "연결 상태를 확", "연결 상태를"},
        {"ゲームを終了しますか？", "ゲームを終了しますか", "ゲームを終了します"},
        {"無法載入廣告，請。", "無法載入廣告", "無法載入廣"},
    };
    for (const Case& c : cases) {
        const std::optional<Picture> fits = TextRasterizer::Render(c.fitsExactly, TextStyle{30});
        const std::optional<Picture> widest = TextRasterizer::Render(c.widestLine, TextStyle{30});
        ASSERT_TRUE(fits && widest) << c.text;
        TextStyle wrapped{30};
        wrapped.wrapWidth = fits->width;
        const std::optional<Picture> block = TextRasterizer::Render(c.text, wrapped);
        ASSERT_TRUE(block) << c.text;
        EXPECT_EQ(block->width, widest->width) << c.text;
        EXPECT_GE(block->height, 2 * widest->height) << c.text;
    }
}

// Arabic is shaped: its letters join (the word is narrower than its letters set one by one)
// and run from the right (alef, the tall first letter of "اد", stands on the right).
TEST(TextRasterizer, JoinsArabicLettersAndSetsThemRightToLeft) {
    const std::optional<Picture> word = TextRasterizer::Render("سلام", TextStyle{40});
    ASSERT_TRUE(word);
    int apart = 0;
    for (const char* letter : {"س", "ل", "ا", "م"}) {
        const std::optional<Picture> p = TextRasterizer::Render(letter, TextStyle{40});
        ASSERT_TRUE(p) << letter;
        apart += p->width;
    }
    EXPECT_LT(word->width, apart * 9 / 10);

    const std::optional<Picture> alefDal = TextRasterizer::Render("اد", TextStyle{40});
    ASSERT_TRUE(alefDal);
    // Ink in the top third of the line: only the alef reaches that high.
    int left = 0, right = 0;
    for (int y = 0; y < alefDal->height / 3; ++y)
        for (int x = 0; x < alefDal->width; ++x)
            if (alefDal->rgba[(static_cast<size_t>(y) * alefDal->width + x) * 4 + 3] > 128)
                ++(x < alefDal->width / 2 ? left : right);
    EXPECT_GT(right, 0);
    EXPECT_EQ(left, 0);
}

TEST_F(RenderTest, InterfaceTextDrawsInsideItsRectInItsColour) {
    GameObject* canvasObj = engine.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    GameObject* label = engine.CreateObject("Label", canvasObj);
    auto* rt = label->AddComponent<RectTransform>();
    rt->SetSizeDelta({400.0f, 100.0f});  // centred: x 120..520, y 518..618
    auto* text = label->AddComponent<Text>();
    text->SetText("점수 Score 最高");
    text->SetFontSize(48);
    text->SetColor(RED);
    text->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
    display->DrawFrame(engine);
    std::optional<Picture> frame = display->ReadPixels();
    ASSERT_TRUE(frame);
    int inside = 0, outside = 0, otherColour = 0;
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            const std::uint8_t* px = &frame->rgba[(static_cast<size_t>(y) * frame->width + x) * 4];
            if (px[0] < 128) continue;
            otherColour += px[1] != 0 || px[2] != 0;
            (x >= 120 && x < 520 && y >= 518 && y < 618 ? inside : outside)++;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(otherColour, 0);

    text->SetEnabled(false);
    display->DrawFrame(engine);
    EXPECT_TRUE(Near(display->ReadPixel(320, 568), BLACK));
}

// A picture in a list is cut at the list's edges wherever it stands, however few texels it has:
// a 1x1 picture blown up to 100 pixels shows the part inside the list on each side.
TEST_F(RenderTest, PictureCutAtAListEdgeShowsItsInsidePart) {
    GameObject* canvasObj = engine.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    GameObject* list = engine.CreateObject("List", canvasObj);
    list->AddComponent<RectTransform>()->SetSizeDelta({200.0f, 200.0f});  // x 220..420, y 468..668
    list->AddComponent<RectMask2D>();
    for (int texels : {1, 3, 100}) {
        GameObject* entry = engine.CreateObject("Entry", list);
        auto* rt = entry->AddComponent<RectTransform>();
        rt->SetSizeDelta({100.0f, 100.0f});
        entry->AddComponent<Image>()->SetSprite(Solid(RED, texels));
        const struct {
            Vec2 at;          // the entry's centre from the list's, y up
            int inX, inY;     // a pixel of the entry inside the list
            int outX, outY;   // a pixel of the entry outside it
        } cases[] = {
            {{0.0f, -100.0f}, 320, 640, 320, 690},  // over the bottom edge
            {{0.0f, 100.0f}, 320, 490, 320, 450},   // over the top edge
            {{-100.0f, 0.0f}, 240, 568, 200, 568},  // over the left edge
            {{100.0f, 0.0f}, 400, 568, 440, 568},   // over the right edge
            {{0.0f, -130.0f}, 320, 660, 320, 680},  // a sliver of 20 pixels
        };
        for (const auto& c : cases) {
            rt->SetAnchoredPosition(c.at);
            EXPECT_TRUE(Near(Draw(c.inX, c.inY), RED))
                << texels << " texels at " << c.at.x << "," << c.at.y;
            EXPECT_TRUE(Near(display->ReadPixel(c.outX, c.outY), BLACK))
                << texels << " texels at " << c.at.x << "," << c.at.y;
        }
        entry->SetActive(false);
    }
}

// The bounds of the pixels darker than mid-grey, or nullopt when there are none.
std::optional<PixelRect> DarkBounds(const Picture& frame) {
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4] < 128) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return std::nullopt;
    return PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(RenderTest, TextOutlineKeepsWhiteTextReadableOnWhite) {
    GameObject* canvasObj = engine.CreateObject("Canvas");
    auto* canvas = canvasObj->AddComponent<Canvas>();
    GameObject* back = engine.CreateObject("Back", canvasObj);
    back->AddComponent<RectTransform>()->SetAnchorMin({0, 0});
    back->GetComponent<RectTransform>()->SetAnchorMax({1, 1});
    back->GetComponent<RectTransform>()->SetSizeDelta({0, 0});
    back->AddComponent<Image>();  // white over the whole frame
    GameObject* label = engine.CreateObject("Label", canvasObj);
    label->AddComponent<RectTransform>()->SetSizeDelta({400.0f, 100.0f});
    auto* text = label->AddComponent<Text>();
    text->SetText("Score 42");
    text->SetFontSize(40);
    text->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);

    struct Case {
        float width;
        float referenceHeight;  // 568: two render pixels a canvas unit
    };
    const Case cases[] = {{2.0f, 0.0f}, {4.0f, 0.0f}, {6.0f, 0.0f}, {3.0f, 568.0f}};
    for (const Case& c : cases) {
        canvas->SetReferenceHeight(c.referenceHeight);
        const float scale = canvas->ScaleFactor();
        const auto what = ::testing::Message() << "width " << c.width << " at scale " << scale;
        // The glyphs alone, in black: where the ink is.
        text->SetOutline(BLACK, 0.0f);
        text->SetColor(BLACK);
        display->DrawFrame(engine);
        std::optional<Picture> glyphs = display->ReadPixels();
        ASSERT_TRUE(glyphs);
        const std::optional<PixelRect> ink = DarkBounds(*glyphs);
        ASSERT_TRUE(ink) << what;

        text->SetColor({1, 1, 1, 1});
        display->DrawFrame(engine);
        EXPECT_FALSE(DarkBounds(*display->ReadPixels())) << what << ": white on white, no outline";

        // Set after a frame was drawn without it: the glyph picture must be made again.
        text->SetOutline(BLACK, c.width);
        display->DrawFrame(engine);
        std::optional<Picture> outlined = display->ReadPixels();
        ASSERT_TRUE(outlined);
        const std::optional<PixelRect> ring = DarkBounds(*outlined);
        ASSERT_TRUE(ring) << what << ": the outline shows";
        const float grow = c.width * scale;
        EXPECT_NEAR(ink->x - ring->x, grow, 1.5f) << what;
        EXPECT_NEAR(ring->y + ring->height - ink->y - ink->height, grow, 1.5f) << what;
        // The glyphs stay white inside their outline.
        int inked = 0, stillWhite = 0;
        for (size_t i = 0; i < glyphs->rgba.size(); i += 4)
            if (glyphs->rgba[i] < 32) {
                ++inked;
                stillWhite += outlined->rgba[i] > 223;
            }
        EXPECT_GT(stillWhite, inked * 3 / 4) << what;
    }
    // Bad widths draw no outline rather than anything odd.
    for (float bad : {-3.0f, std::nanf("")}) {
        text->SetOutline(BLACK, bad);
        EXPECT_EQ(text->OutlineWidth(), 0.0f);
        display->DrawFrame(engine);
        EXPECT_FALSE(DarkBounds(*display->ReadPixels())) << bad;
    }
}

}  // namespace
}  // namespace fc
