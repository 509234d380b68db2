// The promotional banner popup: one banner of our other games, at most once per run.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Task.h"
#include "screens/JsonData.h"

class PopupCurve;
namespace fc {
class GameObject;
class HttpRequest;
class Image;
}  // namespace fc

/// Hidden before its first frame. Each HOME asks for the banner document until a banner has
/// been shown in this run (GameManager::IsGameBannerPopup); a switched-on document gets one
/// eligible banner chosen at random (never ours, never an inactive one), its picture through
/// the image cache, and the popup opens if the play is still at HOME. Any failure, or a play
/// started meanwhile, shows nothing and leaves the flag clear, so the next HOME tries again.
/// The backdrop shows only with the open panel: waiting for the document or the picture, or a
/// banner without a picture, leaves the home screen as it is. Frame loop only.
class GameBannerPopup final : public fc::Behaviour {
public:
    /// Set by the scene; any may be missing.
    struct Wiring {
        PopupCurve* popupCurve = nullptr;      ///< the moving panel holding the banner
        fc::Image* gameBannerImage = nullptr;  ///< the banner's picture (the LANDING control)
        fc::GameObject* backdropObj = nullptr;  ///< what dims the screen under the open panel
    };
    void Wire(const Wiring& wiring);

    void OnStart() override;
    void ShowGameBannerPopup();
    fc::Task CSetGameBanner();
    /// Clicks first; "CLOSE" closes the popup, "LANDING" opens the banner's page and leaves the
    /// popup open.
    void OnTouchButton(const std::string& name);

    const std::string& LandingPageURL() const { return m_landingPageURL; }

private:
    void OnResponse(const std::shared_ptr<fc::HttpRequest>& request);
    bool OverTheHomeScreen() const;

    PopupCurve* m_popupCurve = nullptr;
    fc::Image* m_gameBannerImage = nullptr;
    fc::GameObject* m_backdropObj = nullptr;
    std::string m_landingPageURL;
    JsonData::GameBannerJsonArray m_gameBannerJsonArray;
};
