#include "content/PlayScreens.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/SoundBtn.h"
#include "content/GeneratedAssets.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/render/AnimationCurve.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/VerticalLayout.h"
#include "screens/Blink.h"
#include "screens/GameBannerPopup.h"
#include "screens/GameOverUI.h"
#include "screens/HomePanel.h"
#include "screens/HomeUI.h"
#include "screens/OurGameItem.h"
#include "screens/OurGameItemBtn.h"
#include "screens/OurGamesUI.h"
#include "screens/PauseUI.h"
#include "screens/PlayPanel.h"
#include "screens/PopupCurve.h"
#include "screens/ScoreUI.h"
#include "screens/ScrollView.h"
#include "screens/TapHint.h"
#include "screens/TipPopup.h"
#include "services/ShareUI.h"

namespace {

// Positions below are design pixels from the centre of the parent, y up.
constexpr fc::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr fc::Color NAVY{0.063f, 0.129f, 0.247f, 1.0f};  // the art's outline ink, #10213f
constexpr fc::Color ICE{0.77f, 0.95f, 1.0f, 1.0f};
constexpr fc::Color DIM{0.02f, 0.05f, 0.12f, 0.62f};
constexpr float DESIGN_HEIGHT = 1136.0f;

float RenderWidth() { return static_cast<float>(fc::Screen::RenderWidth()); }
float RenderHeight() { return static_cast<float>(fc::Screen::RenderHeight()); }

// The scale at which a block of the given design size (its side margins included) fits the
// rendering, leaving a little room above and below; never above 1, so the design screen and
// taller ones show it at its own size.
float FitScale(float width, float height) {
    return std::min({1.0f, RenderWidth() / width, RenderHeight() * 0.96f / height});
}

std::shared_ptr<fc::Sprite> Picture(const std::string& name) {
    return fc::Sprite::FromFile(PicturePath(name));
}

fc::GameObject* Element(fc::GameObject& parent, const std::string& name, fc::Vec2 pos,
                        fc::Vec2 size, fc::Vec2 anchor = {0.5f, 0.5f},
                        fc::Vec2 pivot = {0.5f, 0.5f}) {
    fc::GameObject* o = parent.GetEngine().CreateObject(name, &parent);
    auto* rt = o->AddComponent<fc::RectTransform>();
    rt->SetAnchor(anchor);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return o;
}

fc::GameObject* Stretch(fc::GameObject& parent, const std::string& name) {
    fc::GameObject* o = parent.GetEngine().CreateObject(name, &parent);
    auto* rt = o->AddComponent<fc::RectTransform>();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    return o;
}

void Scale(fc::GameObject& o, float s) { o.SetLocalScale({s, s, 1.0f}); }

fc::Image* AddPicture(fc::GameObject& parent, const std::string& name, const std::string& picture,
                      fc::Vec2 pos, fc::Vec2 size) {
    auto* image = Element(parent, name, pos, size)->AddComponent<fc::Image>();
    image->SetSprite(Picture(picture));
    image->SetRaycastTarget(false);
    return image;
}

// A dark full-screen layer under a popup: it takes the touches meant for what it covers.
void AddBackdrop(fc::GameObject& popup) { popup.AddComponent<fc::Image>()->SetColor(DIM); }

// A control named `name` whose presses go to `handler`.
fc::Button* AddButton(fc::GameObject& parent, const std::string& name, const std::string& picture,
                      fc::Vec2 pos, fc::Vec2 size,
                      std::function<void(const std::string&)> handler) {
    fc::GameObject* o = Element(parent, name, pos, size);
    o->AddComponent<fc::Image>()->SetSprite(Picture(picture));
    auto* button = o->AddComponent<fc::Button>();
    button->SetOnClick(std::move(handler));
    return button;
}

template <class Screen>
fc::Button* AddControl(fc::GameObject& parent, Screen& screen, const std::string& name,
                       const std::string& picture, fc::Vec2 pos, fc::Vec2 size) {
    return AddButton(parent, name, picture, pos, size,
                     [&screen](const std::string& pressed) { screen.OnTouchButton(pressed); });
}

// Enter presses the main control of the screen on top; P pauses.
void EnterKey(fc::Button* button) { button->SetShortcut(fc::Key::Enter); }
void PauseKey(fc::Button* button) { button->SetShortcut(fc::Key::P); }
// A popup's CLOSE (or CONTINUE): Enter and the back key both answer the popup on top.
void PopupKeys(fc::Button* button) {
    button->SetShortcut(fc::Key::Enter);
    button->SetShortcut(fc::Key::Back);
}

// Outlined, so that it reads on snow, ice and every ground style alike.
fc::Text* AddText(fc::GameObject& parent, const std::string& name, fc::Vec2 pos, fc::Vec2 size,
                  int fontSize, fc::Color color = WHITE, float outline = 0.0f,
                  fc::HorizontalAlign align = fc::HorizontalAlign::Center) {
    auto* text = Element(parent, name, pos, size)->AddComponent<fc::Text>();
    text->SetFontSize(fontSize);
    text->SetBold(true);
    text->SetColor(color);
    text->SetAlignment(align, fc::VerticalAlign::Middle);
    // Labels and numbers stay on one line; the tip's sentences wrap (WrappedText).
    text->SetWrap(false);
    if (outline > 0.0f) text->SetOutline(NAVY, outline);
    return text;
}

fc::Text* WrappedText(fc::GameObject& parent, const std::string& name, fc::Vec2 pos, fc::Vec2 size,
                      const std::string& words) {
    fc::Text* text = AddText(parent, name, pos, size, 18, ICE, 2.0f);
    text->SetWrap(true);
    text->SetText(words);
    return text;
}

// Popup panels rise with a little overshoot and drop away with an ease-in.
PopupCurve::Wiring PopupMotion(bool isParentFalse) {
    PopupCurve::Wiring w;
    w.animCurve[0] = fc::AnimationCurve(
        {{0.0f, 0.0f, 0.0f, 2.6f}, {0.72f, 1.05f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    w.animCurve[1] = fc::AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 2.2f, 0.0f}});
    w.isParentFalse = isParentFalse;
    w.isAwakeActive = false;
    return w;
}

// A popup's moving panel: a child of the popup's object, centred, scaled to fit.
PopupCurve* AddPopupPanel(fc::GameObject& popup, const std::string& name,
                          const std::string& picture, fc::Vec2 size, bool isParentFalse) {
    fc::GameObject* panel = Element(popup, name, {0.0f, 0.0f}, size);
    Scale(*panel, FitScale(size.x + 40.0f, size.y + 40.0f));
    // The panel takes touches, so a tap beside its buttons presses nothing under it.
    panel->AddComponent<fc::Image>()->SetSprite(Picture(picture));
    auto* curve = panel->AddComponent<PopupCurve>();
    curve->Wire(PopupMotion(isParentFalse));
    return curve;
}

// ---------------------------------------------------------------------------------------------

TipPopup* BuildTipPopup(fc::GameObject& canvas) {
    fc::GameObject* popup = Stretch(canvas, "TipPopup");
    AddBackdrop(*popup);
    auto* tip = popup->AddComponent<TipPopup>();
    PopupCurve* panel = AddPopupPanel(*popup, "TipPanel", "popup_tip", {540.0f, 720.0f}, true);
    tip->SetPopupCurve(panel);
    fc::GameObject& p = panel->Object();
    // Each sentence in the room its well (card) of popup_tip leaves beside the drawn lesson,
    // clear of the well's edge and of what it draws (the climber, the items, the blocks).
    WrappedText(p, "TipJump", {144.0f, 119.0f}, {150.0f, 100.0f}, "Tap to jump up through the ice");
    WrappedText(p, "TipItems", {159.0f, -16.0f}, {124.0f, 94.0f}, "5 items turn lines to ice");
    WrappedText(p, "TipGround", {114.0f, -278.5f}, {214.0f, 70.0f},
                "Solid ground from below or the side ends the play");
    PopupKeys(AddControl(p, *tip, "CLOSE", "btn_close", {238.0f, 288.0f}, {76.0f, 76.0f}));
    return tip;
}

HomePanel* BuildHome(fc::GameObject& canvas, TipPopup* tip, OurGamesUI* ourGames) {
    fc::GameObject* homeObj = Stretch(canvas, "HomePanel");
    auto* home = homeObj->AddComponent<HomePanel>();
    HomePanel::Wiring w;

    // Element 2, drawn first: the patterned background over the field.
    fc::GameObject* pattern = Stretch(*homeObj, "HomePattern");
    auto* patternImage = pattern->AddComponent<fc::Image>();
    patternImage->SetSprite(Picture("home_pattern"));
    patternImage->SetRaycastTarget(false);

    // The title above the middle, the controls below it; both scaled alike to fit.
    constexpr float TOP_HEIGHT = 300.0f, BOTTOM_HEIGHT = 290.0f, GAP = 30.0f;
    const float s = FitScale(620.0f, TOP_HEIGHT + BOTTOM_HEIGHT + 2.0f * GAP);
    fc::GameObject* top = Element(*homeObj, "HomeTop", {0.0f, 0.0f}, {640.0f, TOP_HEIGHT + GAP},
                                  {0.5f, 0.5f}, {0.5f, 0.0f});
    Scale(*top, s);
    AddPicture(*top, "Title", "title_logo", {0.0f, GAP * 0.5f + 10.0f}, {600.0f, 280.0f});
    fc::GameObject* bottom = Element(*homeObj, "HomeBottom", {0.0f, 0.0f},
                                     {640.0f, BOTTOM_HEIGHT + GAP}, {0.5f, 0.5f}, {0.5f, 1.0f});
    Scale(*bottom, s);
    fc::Button* start =
        AddControl(*bottom, *home, "START", "btn_start", {0.0f, 70.0f}, {320.0f, 124.0f});
    EnterKey(start);
    AddControl(*bottom, *home, "OURGAMES", "btn_ourgames", {-150.0f, -85.0f}, {100.0f, 100.0f});
    AddControl(*bottom, *home, "TIP", "btn_tip", {150.0f, -85.0f}, {100.0f, 100.0f});

    // The sound switch: the panel's handler clicks, then the button switches the setting.
    fc::GameObject* soundObj = Element(*bottom, "SOUND", {0.0f, -85.0f}, {100.0f, 100.0f});
    auto* soundImage = soundObj->AddComponent<fc::Image>();
    auto* soundBtn = soundObj->AddComponent<SoundBtn>();
    soundBtn->SetSoundImage(soundImage);
    soundBtn->SetSoundSprite({Picture("btn_sound_off"), Picture("btn_sound_on")});
    soundObj->AddComponent<fc::Button>()->SetOnClick([home, soundBtn](const std::string& name) {
        home->OnTouchButton(name);
        soundBtn->OnTouchButton();
    });

    // Title up, controls down, then the pattern up: each step grows as the element speeds up.
    auto* topUi = top->AddComponent<HomeUI>();
    topUi->SetAnimCurve(fc::AnimationCurve::Linear(0.0f, 0.02f, 1.0f, 0.25f));
    auto* bottomUi = bottom->AddComponent<HomeUI>();
    bottomUi->SetAnimCurve(fc::AnimationCurve::Linear(0.0f, -0.02f, 1.0f, -0.25f));
    auto* patternUi = pattern->AddComponent<HomeUI>();
    patternUi->SetAnimCurve(fc::AnimationCurve::Linear(0.0f, 0.02f, 1.0f, 0.25f));

    w.homeUIArray = {topUi, bottomUi, patternUi};
    w.startBtnObj = &start->Object();
    w.ourGameUI = ourGames;
    w.tipPopup = tip;
    home->Wire(w);
    return home;
}

PlayPanel* BuildPlayPanel(fc::GameObject& canvas, PauseUI* pause) {
    fc::GameObject* panelObj = Stretch(canvas, "PlayPanel");
    auto* panel = panelObj->AddComponent<PlayPanel>();
    auto* scoreUi = panelObj->AddComponent<ScoreUI>();
    panel->SetScoreUI(scoreUi);

    // The bar along the top edge; on short renderings it shrinks, but not below legibility.
    fc::GameObject* bar =
        Element(*panelObj, "TopBar", {0.0f, 0.0f}, {640.0f, 180.0f}, {0.5f, 1.0f}, {0.5f, 1.0f});
    Scale(*bar, std::clamp(RenderHeight() / DESIGN_HEIGHT, 0.6f, 1.0f));
    AddPicture(*bar, "ScorePlate", "plate_score", {0.0f, 28.0f}, {240.0f, 100.0f});
    fc::Text* score = AddText(*bar, "Score", {0.0f, 28.0f}, {230.0f, 96.0f}, 60, WHITE, 4.0f);
    AddPicture(*bar, "BestPlate", "plate_best", {0.0f, -52.0f}, {230.0f, 56.0f});
    fc::Text* best = AddText(*bar, "Best", {25.0f, -52.0f}, {176.0f, 50.0f}, 23, WHITE, 2.5f);

    // The item count: the item's own picture says what is counted, "/5" how many make ice.
    AddPicture(*bar, "ItemPlate", "plate_item", {-235.0f, 40.0f}, {150.0f, 64.0f});
    AddPicture(*bar, "ItemIcon", "icon_item", {-282.0f, 40.0f}, {48.0f, 48.0f});
    fc::Text* items = AddText(*bar, "IcePommet", {-228.0f, 40.0f}, {40.0f, 56.0f}, 34, WHITE, 3.0f,
                              fc::HorizontalAlign::Right);
    AddText(*bar, "IcePommetMax", {-188.0f, 40.0f}, {40.0f, 56.0f}, 26, ICE, 2.5f,
            fc::HorizontalAlign::Left)
        ->SetText("/5");

    fc::Button* pauseBtn = AddButton(*bar, "PAUSE", "btn_pause", {262.0f, 40.0f}, {84.0f, 84.0f},
                                     [pause](const std::string&) { pause->ShowPauseUI(); });
    PauseKey(pauseBtn);

    // Blinks under the climber until the first line is climbed; it takes no touches, so a tap
    // on it still jumps.
    const float fieldScale = std::min(1.0f, RenderHeight() / DESIGN_HEIGHT);
    fc::GameObject* hint =
        Element(*panelObj, "TapHint", {0.0f, 0.0f}, {380.0f, 96.0f}, {0.5f, 0.165f});
    Scale(*hint, fieldScale);
    auto* hintImage = hint->AddComponent<fc::Image>();
    hintImage->SetSprite(Picture("tap_hint"));
    hintImage->SetRaycastTarget(false);
    hint->AddComponent<Blink>()->SetBlinkImage(hintImage);
    hint->AddComponent<TapHint>();

    scoreUi->Wire({best, score, items});
    return panel;
}

PauseUI* BuildPause(fc::GameObject& canvas) {
    fc::GameObject* popup = Stretch(canvas, "PauseUI");
    AddBackdrop(*popup);
    auto* pause = popup->AddComponent<PauseUI>();
    PopupCurve* panel = AddPopupPanel(*popup, "PausePanel", "popup_pause", {480.0f, 420.0f}, true);
    fc::GameObject& p = panel->Object();
    AddText(p, "PauseTitle", {0.0f, 100.0f}, {400.0f, 60.0f}, 40, NAVY)->SetText("PAUSE");
    PopupKeys(
        AddControl(p, *pause, "CONTINUE", "btn_continue", {-100.0f, -10.0f}, {130.0f, 130.0f}));
    AddControl(p, *pause, "RESTART", "btn_restart", {100.0f, -10.0f}, {130.0f, 130.0f});
    AddText(p, "ContinueLabel", {-100.0f, -110.0f}, {190.0f, 40.0f}, 24, NAVY)->SetText("CONTINUE");
    AddText(p, "RestartLabel", {100.0f, -110.0f}, {190.0f, 40.0f}, 24, NAVY)->SetText("RESTART");
    pause->Wire({&p, panel});
    return pause;
}

// One entry of the list: its frame is the button, the picture in its slot, name and
// description beside it (the frame's own picture leaves room for them).
fc::Template OurGameItemTemplate() {
    return [](fc::GameObject& o) {
        o.SetName("OurGameItem");
        auto* rt = o.AddComponent<fc::RectTransform>();
        rt->SetAnchor({0.5f, 1.0f});
        rt->SetPivot({0.5f, 1.0f});
        rt->SetSizeDelta({540.0f, 190.0f});
        o.AddComponent<fc::Image>()->SetSprite(Picture("ourgames_entry"));
        auto* btn = o.AddComponent<OurGameItemBtn>();
        o.AddComponent<fc::Button>()->SetOnClick(
            [btn](const std::string&) { btn->OnTouchButton(); });
        OurGameItem::Wiring w;
        w.btn = btn;
        w.gameImage =
            AddPicture(o, "GameImage", "ourgames_placeholder", {-175.0f, 0.0f}, {160.0f, 160.0f});
        w.nameText = AddText(o, "Name", {50.0f, 45.0f}, {260.0f, 44.0f}, 24, NAVY, 0.0f,
                             fc::HorizontalAlign::Left);
        w.descText = AddText(o, "Description", {50.0f, -28.0f}, {260.0f, 92.0f}, 17, NAVY, 0.0f,
                             fc::HorizontalAlign::Left);
        w.descText->SetWrap(true);
        w.descText->SetBold(false);
        o.AddComponent<OurGameItem>()->Wire(w);
    };
}

OurGamesUI* BuildOurGames(fc::GameObject& canvas) {
    fc::GameObject* popup = Stretch(canvas, "OurGamesUI");
    AddBackdrop(*popup);
    auto* ui = popup->AddComponent<OurGamesUI>();
    // Shown with the loading indicator, so the list can be left before it has arrived; in the
    // top right corner, clear of the home screen's controls under it.
    fc::Button* loadingClose =
        AddControl(*popup, *ui, "CLOSE", "btn_close", {-56.0f, -56.0f}, {76.0f, 76.0f});
    loadingClose->Object().GetComponent<fc::RectTransform>()->SetAnchor({1.0f, 1.0f});
    PopupKeys(loadingClose);
    PopupCurve* panel =
        AddPopupPanel(*popup, "OurGamesPanel", "popup_ourgames", {580.0f, 900.0f}, true);
    fc::GameObject& p = panel->Object();
    OurGamesUI::Wiring w;
    w.descText = AddText(p, "Caption", {0.0f, 320.0f}, {440.0f, 52.0f}, 28, WHITE, 2.5f);
    // The well of the picture holds the list; entries scroll under its edges.
    fc::GameObject* view = Element(p, "GameScrollView", {0.0f, -67.5f}, {512.0f, 685.0f});
    view->AddComponent<fc::RectMask2D>();
    fc::GameObject* content =
        Element(*view, "Content", {0.0f, 0.0f}, {540.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 1.0f});
    // Entries are drawn for 540 px; the well is 512 wide.
    Scale(*content, 512.0f / 540.0f);
    auto* layout = content->AddComponent<fc::VerticalLayout>();
    layout->SetPitch(static_cast<float>(ScrollView::ITEM_PITCH));
    layout->SetPadding(8.0f);
    auto* scroll = view->AddComponent<ScrollView>();
    scroll->SetContent(content->GetComponent<fc::RectTransform>());
    // Dragged by a finger or the mouse; its entries press on release, not on a drag.
    view->AddComponent<fc::ScrollRect>()->SetContent(content->GetComponent<fc::RectTransform>());
    fc::Button* close = AddControl(p, *ui, "CLOSE", "btn_close", {258.0f, 378.0f}, {76.0f, 76.0f});
    PopupKeys(close);
    w.gameScrollView = scroll;
    w.itemPf = OurGameItemTemplate();
    w.ourGamesObj = &p;
    w.popupCurve = panel;
    w.loadingCloseObj = &loadingClose->Object();
    ui->Wire(std::move(w));
    return ui;
}

GameBannerPopup* BuildBanner(fc::GameObject& canvas) {
    fc::GameObject* popup = Stretch(canvas, "GameBannerPopup");
    // The popup's object is active while it waits for its picture (or keeps a banner without
    // one): its backdrop is a child of its own that shows with the panel, so that nothing
    // unseen dims the home screen or takes its touches.
    fc::GameObject* backdrop = Stretch(*popup, "Backdrop");
    AddBackdrop(*backdrop);
    backdrop->SetActive(false);
    auto* banner = popup->AddComponent<GameBannerPopup>();
    PopupCurve* panel =
        AddPopupPanel(*popup, "BannerPanel", "popup_banner", {600.0f, 800.0f}, true);
    fc::GameObject& p = panel->Object();
    // The banner's picture fills the frame's window and is the LANDING control.
    fc::Button* landing =
        AddControl(p, *banner, "LANDING", "ourgames_placeholder", {0.0f, -20.0f}, {540.0f, 680.0f});
    auto* image = landing->Object().GetComponent<fc::Image>();
    // Drawn under the frame: the window of the frame shows it.
    landing->Object().SetSiblingIndex(0);
    // The window's well, under the picture: a picture of another shape than the window leaves
    // bands of it, never a view of the home screen through the frame.
    fc::Image* well = Element(p, "BannerWell", {0.0f, -20.0f}, {540.0f, 680.0f})
                          ->AddComponent<fc::Image>();
    well->SetColor(NAVY);
    well->SetRaycastTarget(false);
    well->Object().SetSiblingIndex(0);
    fc::Button* close =
        AddControl(p, *banner, "CLOSE", "btn_close", {262.0f, 352.0f}, {76.0f, 76.0f});
    PopupKeys(close);
    banner->Wire({panel, image, backdrop});
    return banner;
}

ShareUI* BuildShare(fc::GameObject& canvas) {
    fc::GameObject* popup = Stretch(canvas, "ShareUI");
    AddBackdrop(*popup);
    auto* share = popup->AddComponent<ShareUI>();
    PopupCurve* panel = AddPopupPanel(*popup, "SharePanel", "popup_share", {560.0f, 380.0f}, true);
    fc::GameObject& p = panel->Object();
    ShareUI::Wiring w;
    w.popupCurve = panel;
    // The picture a share carries, shown small beside the message.
    w.screenShotImage =
        AddPicture(p, "ShareImage", "share_image", {-138.0f, 38.0f}, {186.0f, 124.0f});
    w.messageText = AddText(p, "Message", {100.0f, 38.0f}, {270.0f, 124.0f}, 17, NAVY);
    w.messageText->SetWrap(true);
    // The targets slide up into a well that hides them below its edge.
    fc::GameObject* well = Element(p, "TargetWell", {0.0f, -105.0f}, {520.0f, 140.0f});
    well->AddComponent<fc::RectMask2D>();
    fc::GameObject* row = Element(*well, "Targets", {0.0f, -10.0f}, {520.0f, 140.0f});
    AddControl(*row, *share, "FACEBOOK", "btn_share_social", {-165.0f, 0.0f}, {120.0f, 120.0f});
    AddControl(*row, *share, "TWITTER", "btn_share_short", {0.0f, 0.0f}, {120.0f, 120.0f});
    AddControl(*row, *share, "TUVIK", "btn_share_messenger", {165.0f, 0.0f}, {120.0f, 120.0f});
    w.shareBtnsTr = row->GetComponent<fc::RectTransform>();
    w.curve = fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    PopupKeys(AddControl(p, *share, "CLOSE", "btn_close", {248.0f, 150.0f}, {76.0f, 76.0f}));
    share->Wire(w);
    return share;
}

GameOverUI* BuildGameOver(fc::GameObject& canvas, OurGamesUI* ourGames, ShareUI* share) {
    fc::GameObject* screen = Stretch(canvas, "GameOverUI");
    AddBackdrop(*screen);
    auto* gameOver = screen->AddComponent<GameOverUI>();
    GameOverUI::Wiring w;

    // The result panel slides up when it is shown; it stays until the scene is left.
    PopupCurve* panel =
        AddPopupPanel(*screen, "GameOverPanel", "popup_gameover", {580.0f, 720.0f}, false);
    fc::GameObject& p = panel->Object();
    fc::Image* plain =
        AddPicture(p, "TitleGameOver", "title_gameover", {0.0f, 318.0f}, {440.0f, 90.0f});
    fc::Image* best =
        AddPicture(p, "TitleNewBest", "title_new_best", {0.0f, 322.0f}, {480.0f, 130.0f});
    w.titleObj = {&plain->Object(), &best->Object()};

    AddPicture(p, "ScorePlate", "plate_result_score", {0.0f, 170.0f}, {420.0f, 130.0f});
    w.scoreText = AddText(p, "Score", {0.0f, 170.0f}, {400.0f, 124.0f}, 96, WHITE, 5.0f);
    AddPicture(p, "BestPlate", "plate_result_best", {0.0f, 58.0f}, {360.0f, 64.0f});
    w.bestText = AddText(p, "Best", {25.0f, 58.0f}, {280.0f, 58.0f}, 30, WHITE, 2.5f);
    AddPicture(p, "RankPlate", "plate_rank", {0.0f, -20.0f}, {360.0f, 60.0f});
    w.rankText = AddText(p, "Rank", {25.0f, -20.0f}, {280.0f, 56.0f}, 30, WHITE, 2.5f);

    AddControl(p, *gameOver, "SHARE", "btn_share", {-150.0f, -135.0f}, {110.0f, 110.0f});
    AddControl(p, *gameOver, "RANK", "btn_rank", {0.0f, -135.0f}, {110.0f, 110.0f});
    AddControl(p, *gameOver, "OURGAMES", "btn_ourgames", {150.0f, -135.0f}, {100.0f, 100.0f});
    EnterKey(
        AddControl(p, *gameOver, "RESTART", "btn_restart_big", {0.0f, -268.0f}, {300.0f, 112.0f}));

    w.gameOverObj = &p;
    w.ourGameUI = ourGames;
    w.shareUI = share;
    gameOver->Wire(w);
    return gameOver;
}

}  // namespace

PlayScreens BuildPlayScreens(fc::GameObject& canvas) {
    OurGamesUI* ourGames = BuildOurGames(canvas);

    // The popups are made first because the screens open them, then moved to the end of the
    // drawing order so that they cover what they open over.
    TipPopup* tip = BuildTipPopup(canvas);
    PauseUI* pause = BuildPause(canvas);
    ShareUI* share = BuildShare(canvas);
    PlayScreens screens;
    screens.homePanel = BuildHome(canvas, tip, ourGames);
    screens.playPanel = BuildPlayPanel(canvas, pause);
    screens.gameOverUI = BuildGameOver(canvas, ourGames, share);
    screens.gameBannerPopup = BuildBanner(canvas);
    for (fc::Behaviour* popup : std::initializer_list<fc::Behaviour*>{ourGames, share, pause, tip,
                                                                      screens.gameBannerPopup})
        popup->Object().SetAsLastSibling();
    return screens;
}
