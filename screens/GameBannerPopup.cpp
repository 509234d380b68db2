#include "screens/GameBannerPopup.h"

#include <algorithm>
#include <vector>

#include "app/GameManager.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/host/PhoneHost.h"
#include "platform/net/HttpRequest.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "screens/ImageCache.h"
#include "screens/PopupCurve.h"
#include "services/NetManager.h"

void GameBannerPopup::Wire(const Wiring& wiring) {
    m_popupCurve = wiring.popupCurve;
    m_gameBannerImage = wiring.gameBannerImage;
    m_backdropObj = wiring.backdropObj;
}

void GameBannerPopup::OnStart() { Object().SetActive(false); }

void GameBannerPopup::ShowGameBannerPopup() {
    if (GameManager::Instance()->IsGameBannerPopup()) return;
    // The reply may come after this popup is gone, so the callback holds a Ref and calls
    // OnResponse only if Get still returns an object.
    fc::Ref<GameBannerPopup> self(this);
    NetManager::Instance()->Get(
        Config::GAME_BANNER_ADDRESS(),
        [self](const std::shared_ptr<fc::HttpRequest>& request) {
            if (GameBannerPopup* popup = self.Get()) popup->OnResponse(request);
        },
        // A banner that cannot be fetched is simply not shown.
        [](const std::optional<std::string>&) {}, false);
}

// A banner belongs over the home screen: once the play has started, its object (and the
// backdrop on it) would cover the field and take the play's taps, so a document or picture that
// arrives late waits for the next HOME (the flag stays clear).
bool GameBannerPopup::OverTheHomeScreen() const {
    const PlayScene* scene = GetEngine().FindObjectOfType<PlayScene>();
    return !scene || scene->PlayState() == CustomEnum::PlayState::HOME;
}

void GameBannerPopup::OnResponse(const std::shared_ptr<fc::HttpRequest>& request) {
    const std::optional<JsonData::GameBannerJsonArray> document =
        JsonData::ReadGameBanners(request->Text());
    if (!document) return;  // a broken document is a document switched off
    m_gameBannerJsonArray = *document;
    if (!m_gameBannerJsonArray.isActive || !OverTheHomeScreen()) return;
    if (m_backdropObj) m_backdropObj->SetActive(false);  // it comes with the picture
    Object().SetActive(true);
    StartTask(CSetGameBanner());
}

fc::Task GameBannerPopup::CSetGameBanner() {
    const std::string ownId = fc::PhoneHost::ApplicationIdentifier();
    std::vector<const JsonData::GameBannerJson*> eligible;
    for (const JsonData::GameBannerJson& banner : m_gameBannerJsonArray.games)
        if (banner.aosBundleID != ownId && banner.isActive) eligible.push_back(&banner);
    // Nothing to choose from: nothing shows, and the next HOME asks again.
    if (eligible.empty()) {
        Object().SetActive(false);
        co_return;
    }
    const JsonData::GameBannerJson banner = *eligible[static_cast<size_t>(
        fc::PhoneHost::Random().Range(0, static_cast<int>(eligible.size())))];
    m_landingPageURL = banner.landingPageURL;
    if (banner.imagePath.empty()) co_return;

    const std::string remote = !banner.imagePath.empty() && banner.imagePath.front() == '/'
                                   ? banner.imagePath
                                   : Config::SERVER_ADDRESS + banner.imagePath;
    std::shared_ptr<ImageLoad> load = ImageLoad::Start(ImageCache::GAMEBANNER_FOLDER, remote);
    co_await load;
    const std::optional<fc::Picture>& picture = load->Picture();
    if (!picture || !OverTheHomeScreen()) {
        Object().SetActive(false);
        co_return;
    }
    if (m_gameBannerImage) {
        m_gameBannerImage->SetSprite(fc::Sprite::FromPicture(
            *picture, {0, 0, picture->width, picture->height}, {0.5f, 0.5f}));
        // Its own shape, as large as the frame's window holds: a server's picture may be any
        // size, and the window's well shows around one of another shape.
        const fc::Vec2 window =
            m_gameBannerImage->Object().GetComponent<fc::RectTransform>()
                ? m_gameBannerImage->Object().GetComponent<fc::RectTransform>()->SizeDelta()
                : fc::Vec2{};
        m_gameBannerImage->SetNativeSize();
        if (auto* rt = m_gameBannerImage->Object().GetComponent<fc::RectTransform>();
            rt && window.x > 0.0f && window.y > 0.0f) {
            const fc::Vec2 size = rt->SizeDelta();
            if (size.x > 0.0f && size.y > 0.0f)
                rt->SetSizeDelta(size * std::min(window.x / size.x, window.y / size.y));
        }
    }
    if (m_backdropObj) m_backdropObj->SetActive(true);
    if (m_popupCurve) m_popupCurve->Object().SetActive(true);
    GameManager::Instance()->SetIsGameBannerPopup(true);
}

void GameBannerPopup::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "CLOSE") {
        if (m_popupCurve) m_popupCurve->ClosePopup();
    } else if (name == "LANDING") {
        fc::PhoneHost::OpenURL(m_landingPageURL);
    }
}
