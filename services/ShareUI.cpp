/*
 * Runs the share popup from its opening to the plugin call. Activating the object restarts the
 * slide of the button row, which the frame updates then carry on, and opening for a result
 * composes the message that the targets send. The three target buttons meet in one path that calls
 * the share manager and may report to analytics. The picture travels by name only: it is written
 * at the start under the same configured name that the buttons hand over later.
 */
#include "services/ShareUI.h"

#include <algorithm>
#include <optional>

#include "app/GameManager.h"
#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/JavaClass.h"
#include "platform/host/JavaObject.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/PopupCurve.h"
#include "services/FirebaseManager.h"
#include "services/ShareManager.h"

void ShareUI::Wire(const Wiring& wiring) {
    m_curve = wiring.curve;
    m_shareBtnsTr = wiring.shareBtnsTr;
    m_screenShotImage = wiring.screenShotImage;
    m_popupCurve = wiring.popupCurve;
    m_messageText = wiring.messageText;
}

void ShareUI::OnStart() {
    SaveImage();
    Object().SetActive(false);
}

void ShareUI::SaveImage() {
    // This local pointer keeps the sprite alive while the texture reference below is in use.
    const std::shared_ptr<fc::Sprite> sprite =
        m_screenShotImage ? m_screenShotImage->Sprite() : nullptr;
    if (!sprite || !sprite->Texture()) return;
    const std::string folder = fc::DataDir() + "/";
    if (!fc::DirectoryExists(folder) && !fc::CreateDirectory(folder)) return;
    const std::string path = folder + Config::SCREEN_SHOT_NAME;
    // Written once per installation, never replaced.
    if (fc::FileExists(path)) return;
    // Decoding and encoding take some 60 ms: they go to the picture worker (headless runs do
    // them at once). A failure is silent: the share goes on.
    const std::shared_ptr<fc::Texture>& texture = sprite->Texture();
    // A texture with a path is taken from its file's bytes, one without from its pixels. An
    // unreadable file ends the attempt; the pixels are not tried instead.
    if (!texture->Path().empty()) {
        if (std::optional<std::string> bytes = fc::ReadFile(texture->Path()))
            fc::PictureJobs::Decode(std::move(*bytes), path);
        return;
    }
    fc::PictureJobs::Save(texture->Pixels(), path);
}

// The row starts its own height below its anchored zero: a row 120 high begins at (0, -120).
void ShareUI::OnEnabled() {
    m_timer = 0.0f;
    m_isMove = true;
    const float h = m_shareBtnsTr ? m_shareBtnsTr->RectSize().y : 0.0f;
    m_InitBtnPos = {0.0f, -h};
    if (m_shareBtnsTr) m_shareBtnsTr->SetAnchoredPosition(m_InitBtnPos);
}

// Moves the row from its start to rest at -10: from -110, a curve value of 0.5 puts it at -60. The
// clamp cuts off any overshoot of the curve.
void ShareUI::OnUpdate() {
    if (!m_isMove) return;
    const float t = m_timer / MOVE_TIME;
    const float c = std::clamp(m_curve.Evaluate(t), 0.0f, 1.0f);
    const fc::Vec2 rest{0.0f, -10.0f};
    if (m_shareBtnsTr) m_shareBtnsTr->SetAnchoredPosition(m_InitBtnPos + (rest - m_InitBtnPos) * c);
    m_timer += GetTime().deltaTime;
    // Tests the progress just drawn, not the advanced timer, so the row is placed once with t past
    // 1 before the motion stops.
    if (t > 1.0f) m_isMove = false;
}

void ShareUI::ShowShareUI(bool isResult, const std::string& scoreText) {
    m_isResult = isResult;
    Object().SetActive(true);
    if (isResult) {
        const std::string text =
            GameManager::Instance()->GetLanguageText(CustomEnum::LanguageTextType::SHARE_RESULT);
        m_message =
            fc::ReplaceAll(fc::ReplaceAll(text, "{N}", scoreText), "{URL}", Config::SHARE_URL);
    }
    if (m_messageText) m_messageText->SetText(m_message);
    // "CLOSE" switches the body off separately from this object, so both must be switched on
    // again.
    if (m_popupCurve) m_popupCurve->Object().SetActive(true);
}

// Posts the current message. The event is "result_p_share", with `eventName` as the parameter's
// name and "button_click" as its value.
void ShareUI::Share(ShareManager::SocialType type, const char* eventName,
                    const std::string& imageName) {
    const bool shared =
        ShareManager::Instance()->SharePost(type, m_message, Config::SHARE_URL, imageName);
    // A failed plugin call ends the press here: nothing is reported.
    if (shared && m_isResult)
        FirebaseManager::Instance()->SendAnalytics("result_p_share", eventName, "button_click");
}

// A name that matches no branch makes the click sound and nothing else.
void ShareUI::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name == "FACEBOOK") {
        Share(ShareManager::SocialType::FACEBOOK, "result_share_facebook",
              Config::SCREEN_SHOT_NAME);
    } else if (name == "TWITTER") {
        Share(ShareManager::SocialType::TWITTER, "result_share_twitter", Config::SCREEN_SHOT_NAME);
    } else if (name == "TUVIK") {
        // The messenger takes no picture.
        Share(ShareManager::SocialType::TUVIK, "result_share_tuvik", "");
    } else if (name == "CLOSE") {
        if (m_popupCurve) m_popupCurve->Object().SetActive(false);
        Object().SetActive(false);
    }
}

void ShareUI::RefreshGallery(const std::string& path) {
    fc::JavaObject activity = fc::JavaBridge::CurrentActivity();
    fc::JavaObject uri =
        fc::JavaClass(fc::JavaBridge::URI_CLASS).CallStatic("parse", "file://" + path).Object();
    fc::JavaObject intent =
        fc::JavaObject::New(fc::JavaBridge::INTENT_CLASS,
                            std::string("android.intent.action.MEDIA_SCANNER_SCAN_FILE"), uri);
    activity.Call("sendBroadcast", intent);
}
