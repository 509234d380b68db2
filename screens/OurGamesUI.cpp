#include "screens/OurGamesUI.h"

#include "app/GameManager.h"
#include "gameplay/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/host/PhoneHost.h"
#include "platform/net/HttpRequest.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/ImageCache.h"
#include "screens/OurGameItem.h"
#include "screens/PopupCurve.h"
#include "screens/ScrollView.h"
#include "services/AlertManager.h"
#include "services/NetManager.h"

void OurGamesUI::Wire(Wiring wiring) {
    m_gameScrollView = wiring.gameScrollView;
    m_itemPf = std::move(wiring.itemPf);
    m_ourGamesObj = wiring.ourGamesObj;
    m_descText = wiring.descText;
    m_popupCurve = wiring.popupCurve;
    m_loadingCloseObj = wiring.loadingCloseObj;
}

void OurGamesUI::OnStart() { Object().SetActive(false); }

void OurGamesUI::OnDisabled() {
    ++m_openId;
    AbandonRequest();
    GameManager::Instance()->AllSaveData();
}

// A list that was closed waits for nothing: its indicator goes with it, and no time-out alert
// comes over whatever the player does next.
void OurGamesUI::AbandonRequest() {
    if (m_requestId == 0) return;
    // Looked up, never made: the scene may be going away.
    if (NetManager* net = GetEngine().FindObjectOfType<NetManager>()) net->Abandon(m_requestId);
    m_requestId = 0;
}

void OurGamesUI::ShowOurGamesUI() {
    Object().SetActive(true);
    if (m_loadingCloseObj) m_loadingCloseObj->SetActive(true);
    const uint64_t id = ++m_openId;
    if (m_gameScrollView) m_gameScrollView->RemoveAllItem();
    AbandonRequest();  // opened again while the last document was on its way
    fc::Ref<OurGamesUI> self(this);
    m_requestId = NetManager::Instance()->Get(
        Config::OURGAME_ADDRESS(),
        [self, id](const std::shared_ptr<fc::HttpRequest>& request) {
            if (OurGamesUI* ui = self.Get(); ui && ui->m_openId == id) ui->OnResponse(request);
        },
        [self, id](const std::optional<std::string>&) {
            if (OurGamesUI* ui = self.Get(); ui && ui->m_openId == id) ui->OnError();
        },
        true,
        // Timed out: the manager has told the player; the list closes as on an error.
        [self, id] {
            if (OurGamesUI* ui = self.Get(); ui && ui->m_openId == id)
                ui->Object().SetActive(false);
        });
    if (m_descText)
        m_descText->SetText(
            GameManager::Instance()->GetLanguageText(CustomEnum::LanguageTextType::COMM_MOREGAMES));
}

void OurGamesUI::OnResponse(const std::shared_ptr<fc::HttpRequest>& request) {
    // A broken document lists nothing, as an empty one does.
    m_ourgameJsonArray =
        JsonData::ReadOurgames(request->Text()).value_or(JsonData::OurgameJsonArray{});
    StartTask(CAddItems());
}

void OurGamesUI::OnError() {
    AlertManager::Instance()->ShowNetworkError();
    // Deactivating also leads to OnDisabled, which raises m_openId and saves the data.
    Object().SetActive(false);
}

void OurGamesUI::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name != "CLOSE") return;
    if (m_ourGamesObj && m_ourGamesObj->ActiveInHierarchy() && m_popupCurve)
        m_popupCurve->ClosePopup();
    else
        Object().SetActive(false);  // still loading: nothing to move away yet
}

fc::Task OurGamesUI::CAddItems() {
    const std::string ownId = fc::PhoneHost::ApplicationIdentifier();
    // Every entry of the document is listed (ours excepted).
    const std::vector<std::shared_ptr<const JsonData::OurgameJson>> games =
        m_ourgameJsonArray.games;
    // The vector above is a copy of shared pointers: the loop is suspended at each picture, and a
    // new response may replace m_ourgameJsonArray meanwhile. The counter rises only for entries
    // that have a button, so the control names have no gaps.
    int listed = 0;
    for (const std::shared_ptr<const JsonData::OurgameJson>& game : games) {
        if (game->aosBundleID == ownId) continue;
        // Without a list or a template no entry can be made. The loop is left rather than the
        // task, so the ending below still swaps the loading object for the content.
        if (!m_gameScrollView || !m_itemPf) break;
        fc::GameObject* copy = GetEngine().Instantiate(m_itemPf);
        m_gameScrollView->AddItem(copy);
        copy->SetLocalPosition({0.0f, 0.0f, 0.0f});
        // GAME1, GAME2, ... in list order, so that a script can reach an entry by name.
        if (auto* button = copy->GetComponentInChildren<fc::Button>())
            button->SetControlName("GAME" + std::to_string(++listed));
        OurGameItem* item = copy->GetComponent<OurGameItem>();
        if (item) item->SetItem(game);
        // Texts and button are already set, so an entry without a picture is complete and needs no
        // wait.
        if (game->imagePath.empty()) continue;

        std::shared_ptr<ImageLoad> load =
            ImageLoad::Start(ImageCache::OURGAMES_FOLDER, game->imagePath);
        // Pictures load one after another: the next entry is not created until this load has
        // ended. A failed load leaves the entry's image as the template had it, and the loop goes
        // on.
        co_await load;
        if (const std::optional<fc::Picture>& picture = load->Picture(); picture && item)
            item->SetImage(fc::Sprite::FromPicture(
                *picture, {0, 0, picture->width, picture->height}, {0.5f, 0.5f}));
    }
    // The layout places the entries in its next frame step; show the list once they stand.
    co_await fc::NextFrame();
    if (m_loadingCloseObj) m_loadingCloseObj->SetActive(false);
    if (m_ourGamesObj) m_ourGamesObj->SetActive(true);
}
