#include "content/PlayScreens.h"

#include <memory>
#include <string>

#include "content/GeneratedAssets.h"
#include "platform/core/Engine.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/GameOverUI.h"
#include "screens/HomePanel.h"
#include "screens/PlayPanel.h"

namespace {

std::shared_ptr<fc::Sprite> Picture(const std::string& name) {
    return fc::Sprite::FromFile(PicturePath(name));
}

// An element centred on `anchor` (fractions of the canvas, y up) of the given size.
fc::GameObject* Element(fc::GameObject& parent, const std::string& name, fc::Vec2 anchor, fc::Vec2 size) {
    fc::GameObject* o = parent.GetEngine().CreateObject(name, &parent);
    auto* rt = o->AddComponent<fc::RectTransform>();
    rt->SetAnchor(anchor);
    rt->SetSizeDelta(size);
    return o;
}

fc::Image* AddPicture(fc::GameObject& parent, const std::string& name, const std::string& picture,
                      fc::Vec2 anchor, fc::Vec2 size) {
    auto* image = Element(parent, name, anchor, size)->AddComponent<fc::Image>();
    image->SetSprite(Picture(picture));
    image->SetRaycastTarget(false);
    return image;
}

// A control named `name`: its picture takes touches and its presses go to `handler`.
template <class Screen>
void AddControl(fc::GameObject& parent, Screen& screen, const std::string& name, const std::string& picture,
                fc::Vec2 anchor, fc::Vec2 size) {
    fc::GameObject* o = Element(parent, name, anchor, size);
    o->AddComponent<fc::Image>()->SetSprite(Picture(picture));
    o->AddComponent<fc::Button>()->SetOnClick([&screen](const std::string& pressed) { screen.OnTouchButton(pressed); });
}

fc::Text* AddText(fc::GameObject& parent, const std::string& name, fc::Vec2 anchor, fc::Vec2 size, int fontSize) {
    auto* text = Element(parent, name, anchor, size)->AddComponent<fc::Text>();
    text->SetFontSize(fontSize);
    text->SetBold(true);
    text->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    text->SetAlignment(fc::HorizontalAlign::Center, fc::VerticalAlign::Middle);
    return text;
}

}  // namespace

void BuildPlayScreens(HomePanel& home, PlayPanel& play, GameOverUI& gameOver) {
    fc::GameObject& homeObj = home.Object();
    AddPicture(homeObj, "Title", "title_logo", {0.5f, 0.7f}, {600.0f, 280.0f});
    AddControl(homeObj, home, "START", "btn_start", {0.5f, 0.36f}, {320.0f, 124.0f});

    fc::GameObject& playObj = play.Object();
    fc::Text* score = AddText(playObj, "Score", {0.5f, 0.92f}, {400.0f, 110.0f}, 88);
    fc::Text* items = AddText(playObj, "IcePommet", {0.14f, 0.965f}, {160.0f, 50.0f}, 28);
    play.SetTexts(score, items);
    play.SetScore("0");
    play.SetIcePommet("0");
    playObj.SetActive(false);

    fc::GameObject& overObj = gameOver.Object();
    AddPicture(overObj, "Panel", "popup_gameover", {0.5f, 0.5f}, {580.0f, 720.0f});
    AddPicture(overObj, "Title", "title_gameover", {0.5f, 0.76f}, {440.0f, 90.0f});
    fc::Text* final = AddText(overObj, "Score", {0.5f, 0.58f}, {400.0f, 150.0f}, 120);
    final->SetColor({0.06f, 0.13f, 0.25f, 1.0f});
    fc::Text* best = AddText(overObj, "Best", {0.5f, 0.46f}, {480.0f, 60.0f}, 36);
    best->SetColor({0.06f, 0.13f, 0.25f, 1.0f});
    gameOver.SetTexts(final, best);
    AddControl(overObj, gameOver, "RESTART", "btn_restart_big", {0.5f, 0.3f}, {300.0f, 112.0f});
    overObj.SetActive(false);
}
