// The share popup of the result screen: the message, the picture, three targets and a close.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/AnimationCurve.h"
#include "services/ShareManager.h"

class PopupCurve;
namespace fc {
class Image;
class RectTransform;
class Text;
}  // namespace fc

/// Before its first frame it writes the share picture once per installation, then hides.
/// ShowShareUI opens it; every showing slides the target row in from below over MOVE_TIME of
/// game time. "CLOSE" hides it at once (no closing motion). Frame loop only.
class ShareUI final : public fc::Behaviour {
public:
    static constexpr float MOVE_TIME = 0.3f;

    /// Set by the scene; any may be missing.
    struct Wiring {
        fc::AnimationCurve curve;                  ///< the slide's progress 0..1 to a factor
        fc::RectTransform* shareBtnsTr = nullptr;  ///< the row of target buttons
        fc::Image* screenShotImage = nullptr;      ///< its picture is what a share carries
        PopupCurve* popupCurve = nullptr;          ///< the popup's body
        fc::Text* messageText = nullptr;           ///< shows the message that would be posted
    };
    void Wire(const Wiring& wiring);

    void OnStart() override;
    void OnEnabled() override;
    void OnUpdate() override;

    /// Opens the popup; with `isResult` the message is made from the localised template with
    /// the score `scoreText` and the share link; without it the last message stays.
    void ShowShareUI(bool isResult, const std::string& scoreText);
    /// Every call clicks first. "FACEBOOK", "TWITTER" and "TUVIK" share (the messenger gets no
    /// picture), then report the press when opened for a result; "CLOSE" hides the popup.
    void OnTouchButton(const std::string& name);
    /// Writes the picture as "shareImage.png" in the data folder unless that file exists,
    /// through the picture worker (PictureJobs): the file appears a moment later, at once when
    /// the jobs run inline (headless).
    void SaveImage();
    /// Asks the phone's media scanner to index the file at `path` (nothing calls it today).
    void RefreshGallery(const std::string& path);

    const std::string& Message() const { return m_message; }
    bool IsMove() const { return m_isMove; }

private:
    void Share(ShareManager::SocialType type, const char* eventName, const std::string& imageName);

    fc::AnimationCurve m_curve;
    fc::RectTransform* m_shareBtnsTr = nullptr;
    fc::Image* m_screenShotImage = nullptr;
    PopupCurve* m_popupCurve = nullptr;
    fc::Text* m_messageText = nullptr;
    fc::Vec2 m_InitBtnPos;
    bool m_isMove = false;
    float m_timer = 0.0f;
    bool m_isResult = false;
    std::string m_message;
};
