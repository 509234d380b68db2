// The more-games list popup: fetched afresh at every opening, pictures through the image cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"
#include "platform/core/Task.h"
#include "screens/JsonData.h"

class PopupCurve;
class ScrollView;
namespace fc {
class HttpRequest;
class Text;
}  // namespace fc

/// Hidden before its first frame. Opening it removes the last entries, asks for the document
/// (the loading indicator shows meanwhile) and sets the caption; the answer fills the list one
/// entry and picture at a time, and only then shows the list's panel. Our own game is left out.
/// While the document or a picture loads, CLOSE (shown with the indicator) and the back key
/// close it at once, ending the request's wait (its indicator, its time-out) without a word;
/// after a time-out it closes as on an error.
/// Hiding it writes the saved data. Frame loop only.
class OurGamesUI final : public fc::Behaviour {
public:
    /// Set by the scene; any may be missing.
    struct Wiring {
        ScrollView* gameScrollView = nullptr;
        fc::Template itemPf;                        ///< one entry, carrying an OurGameItem
        fc::GameObject* ourGamesObj = nullptr;      ///< the list's panel, shown once it is filled
        fc::Text* descText = nullptr;               ///< the caption
        PopupCurve* popupCurve = nullptr;           ///< the panel's motion
        fc::GameObject* loadingCloseObj = nullptr;  ///< CLOSE while loading; hidden with the list
    };
    void Wire(Wiring wiring);

    void OnStart() override;
    void OnDisabled() override;

    void ShowOurGamesUI();
    /// Clicks; "CLOSE" closes the list: with the panel's motion once it shows, at once while it
    /// is still loading.
    void OnTouchButton(const std::string& name);
    fc::Task CAddItems();

    const JsonData::OurgameJsonArray& Document() const { return m_ourgameJsonArray; }

private:
    void OnResponse(const std::shared_ptr<fc::HttpRequest>& request);
    void OnError();
    void AbandonRequest();

    ScrollView* m_gameScrollView = nullptr;
    fc::Template m_itemPf;
    fc::GameObject* m_ourGamesObj = nullptr;
    fc::Text* m_descText = nullptr;
    PopupCurve* m_popupCurve = nullptr;
    fc::GameObject* m_loadingCloseObj = nullptr;
    JsonData::OurgameJsonArray m_ourgameJsonArray;
    // Each opening and each closing moves it on, so an answer meant for an earlier opening is
    // recognised and dropped.
    uint64_t m_openId = 0;
    uint64_t m_requestId = 0;  // the document's wait at NetManager, 0 when none
};
