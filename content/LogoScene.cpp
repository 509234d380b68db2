// "LogoScene": the maker's snow lark flies in, lands on the name "Snowlark Games", sits, blinks
// and chirps; the animation's events raise the lark over the name and end the screen.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Logo.h"
#include "content/GeneratedAssets.h"
#include "content/SceneBuilders.h"
#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/FigureAnimation.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr fc::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float FPS = 20.0f;
constexpr int LARK_FRAME_PX = 128;
constexpr int LARK_FRAMES = 6;
enum LarkPose { WING_UP = 0, WING_DOWN = 1, LANDING = 2, SITTING = 3, BLINK = 4, CHIRP = 5 };

// Timeline in frames at FPS (frame k shows from k / FPS seconds on).
constexpr int LAND_FRAME = 16;       // 0.8 s: touches down on the name and is raised over it
constexpr int NAME_FADE_FRAMES = 12; // 0.8 .. 1.4 s
constexpr int BLINK_FRAME = 36;      // 1.8 s
constexpr int CHIRP_FRAME = 44;      // 2.2 s
constexpr int END_FRAME = 52;        // 2.6 s: EndFrame, PLAY one second later
constexpr int FRAME_COUNT = END_FRAME + 1;

// Design pixels from the screen's centre.
constexpr fc::Vec2 NAME_POS{0.0f, -20.0f};
constexpr fc::Vec2 NAME_SIZE{520.0f, 96.0f};
// On the top of "Snowlark"'s last letters; the lark's feet end 39 px below its frame's centre.
constexpr fc::Vec2 PERCH_POS{50.0f, 42.0f};
constexpr fc::Vec2 FLIGHT_START{-460.0f, 420.0f};

int PoseAt(int frame) {
    if (frame < LAND_FRAME) return (frame / 2) % 2 == 0 ? WING_UP : WING_DOWN;
    if (frame < LAND_FRAME + 2) return LANDING;
    if (frame >= BLINK_FRAME && frame < BLINK_FRAME + 2) return BLINK;
    if (frame >= CHIRP_FRAME && frame < CHIRP_FRAME + 6) return CHIRP;
    return SITTING;
}

fc::Vec2 LarkPositionAt(int frame) {
    if (frame >= LAND_FRAME + 2) return PERCH_POS;
    if (frame >= LAND_FRAME) return PERCH_POS + fc::Vec2{0.0f, 6.0f};  // settling onto its feet
    // Glides in on an ease-out path that dips and comes up onto the perch.
    const float t = static_cast<float>(frame) / LAND_FRAME;
    const float e = 1.0f - (1.0f - t) * (1.0f - t);
    const fc::Vec2 line = FLIGHT_START + (PERCH_POS + fc::Vec2{0.0f, 12.0f} - FLIGHT_START) * e;
    return line + fc::Vec2{0.0f, -90.0f * std::sin(3.14159265f * e)};
}

float NameAlphaAt(int frame) {
    return std::clamp(static_cast<float>(frame - LAND_FRAME) / NAME_FADE_FRAMES, 0.0f, 1.0f);
}

fc::RectTransform* AddRect(fc::GameObject* o, fc::Vec2 pos, fc::Vec2 size) {
    auto* rt = o->AddComponent<fc::RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

}  // namespace

void BuildLogoScene(fc::Scene& scene) {
    fc::GameObject* camera = scene.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetLocalPosition({Config::SCREEN_HARF_RECT_X, Config::SCREEN_HARF_RECT_Y, 0.0f});
    camera->AddComponent<fc::Camera>()->SetBackgroundColor(WHITE);

    fc::GameObject* canvasObj = scene.CreateObject("LogoCanvas");
    canvasObj->AddComponent<fc::Canvas>();
    auto* logo = canvasObj->AddComponent<Logo>();

    fc::GameObject* background = scene.CreateObject("Background", canvasObj);
    auto* bgRect = background->AddComponent<fc::RectTransform>();
    bgRect->SetAnchorMin({0.0f, 0.0f});
    bgRect->SetAnchorMax({1.0f, 1.0f});
    bgRect->SetSizeDelta({0.0f, 0.0f});
    auto* bgImage = background->AddComponent<fc::Image>();
    bgImage->SetColor(WHITE);
    bgImage->SetRaycastTarget(false);

    // Before the name in sibling order: the lark flies in behind it until SetPommetZ.
    fc::GameObject* lark = scene.CreateObject("LogoPommet", canvasObj);
    auto* larkRect = AddRect(lark, LarkPositionAt(0), {LARK_FRAME_PX, LARK_FRAME_PX});
    auto* larkImage = lark->AddComponent<fc::Image>();
    larkImage->SetRaycastTarget(false);
    logo->SetLogoPommetTr(larkRect);

    fc::GameObject* name = scene.CreateObject("LogoName", canvasObj);
    AddRect(name, NAME_POS, NAME_SIZE);
    auto* nameImage = name->AddComponent<fc::Image>();
    nameImage->SetSprite(fc::Sprite::FromFile(PicturePath("logo_name")));
    nameImage->SetRaycastTarget(false);
    nameImage->SetColor({1.0f, 1.0f, 1.0f, 0.0f});

    // Without the pictures the frames are empty: the screen stays white and still ends on time.
    std::array<std::shared_ptr<fc::Sprite>, LARK_FRAMES> poses;
    if (std::shared_ptr<fc::Texture> sheet = fc::Texture::Load(PicturePath("logo_lark")))
        for (int i = 0; i < LARK_FRAMES; ++i)
            poses[i] = fc::Sprite::Create(sheet, fc::PixelRect{i * LARK_FRAME_PX, 0, LARK_FRAME_PX, LARK_FRAME_PX});
    std::vector<std::shared_ptr<fc::Sprite>> frames;
    for (int f = 0; f < FRAME_COUNT; ++f) frames.push_back(poses[PoseAt(f)]);
    larkImage->SetSprite(frames.front());
    larkImage->SetColor(frames.front() ? WHITE : fc::Color{1.0f, 1.0f, 1.0f, 0.0f});

    auto* animation = lark->AddComponent<fc::FigureAnimation>();
    animation->AddAnimation("animation", frames, FPS);
    for (int f = 0; f < FRAME_COUNT; ++f) animation->AddEvent("animation", f, "Pose");
    animation->AddEvent("animation", LAND_FRAME, "SetPommetZ");
    animation->AddEvent("animation", END_FRAME, "EndFrame");
    // The figure lives in the interface, so the pose event moves the element and shows the
    // frame in its image instead of a world sprite.
    animation->SetEventListener([=](const std::string& event) {
        if (event == "Pose") {
            const int f = animation->CurrentFrame();
            larkImage->SetSprite(frames[f]);
            larkRect->SetAnchoredPosition(LarkPositionAt(f));
            nameImage->SetColor({1.0f, 1.0f, 1.0f, NameAlphaAt(f)});
        } else if (event == "SetPommetZ") {
            logo->SetPommetZ();
        } else if (event == "EndFrame") {
            logo->EndFrame();
        }
    });
    animation->SetAnimation(0, "animation", false);
}
