#include "services/NetManager.h"

#include <utility>

#include "app/GameManager.h"
#include "gameplay/CustomEnum.h"
#include "gameplay/PlayScene.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "services/AlertManager.h"

NetManager* NetManager::Instance() { return fc::FindOrCreateInstance(m_instance, "NetManager"); }
void NetManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

NetManager::RequestId NetManager::Begin(bool isLoadingUI) {
    m_timeout = 0.0f;
    const RequestId id = ++m_lastId;
    m_waits[id] = isLoadingUI;
    return id;
}

NetManager::RequestId NetManager::Get(const std::string& url, ResponseCallback callbackFunc,
                                      ErrorCallback errorFunc, bool isLoadingUI,
                                      TimeoutCallback timeoutFunc) {
    const RequestId id = Begin(isLoadingUI);
    std::shared_ptr<fc::HttpRequest> request = fc::HttpClient::Shared().Get(url);
    StartTask(WaitForRequest(id, std::move(request), std::move(callbackFunc), std::move(errorFunc),
                             isLoadingUI, std::move(timeoutFunc)));
    return id;
}

void NetManager::Post(const std::string& url, const std::map<std::string, std::string>& post,
                      ResponseCallback callbackFunc, ErrorCallback errorFunc, bool isLoadingUI) {
    const RequestId id = Begin(isLoadingUI);
    fc::HttpClient::FormFields form(post.begin(), post.end());
    std::shared_ptr<fc::HttpRequest> request = fc::HttpClient::Shared().Post(url, form);
    StartTask(WaitForRequest(id, std::move(request), std::move(callbackFunc), std::move(errorFunc),
                             isLoadingUI, nullptr));
}

void NetManager::Abandon(RequestId id) {
    const auto wait = m_waits.find(id);
    if (wait == m_waits.end()) return;
    const bool isLoadingUI = wait->second;
    m_waits.erase(wait);
    // It ends as any request does, only without a word to anyone.
    if (isLoadingUI) ShowLoadingUI(false);
    m_timeout = 0.0f;
}

fc::Task NetManager::WaitForRequest(RequestId id, std::shared_ptr<fc::HttpRequest> request,
                                    ResponseCallback callbackFunc, ErrorCallback errorFunc,
                                    bool isLoadingUI, TimeoutCallback timeoutFunc) {
    if (isLoadingUI) ShowLoadingUI(true);
    while (!request->IsDone()) {
        co_await fc::WaitForSeconds(1.0f);
        if (!m_waits.contains(id)) co_return;  // abandoned: it has ended already
        // Shared by every request in flight: each one's wait counts for all of them.
        m_timeout += 1.0f;
        if (m_timeout >= static_cast<float>(TIME_OUT)) {
            // The request runs on; a late answer finds nobody waiting for it.
            m_waits.erase(id);
            AlertManager::Instance()->ShowNetworkError();
            if (isLoadingUI) ShowLoadingUI(false);
            m_timeout = 0.0f;
            if (timeoutFunc) timeoutFunc();
            co_return;
        }
    }
    co_await request;
    if (!m_waits.contains(id)) co_return;
    m_waits.erase(id);

    const std::optional<std::string>& error = request->Error();
    if (!error && m_timeout < static_cast<float>(TIME_OUT)) {
        if (callbackFunc) callbackFunc(request);
    } else if (errorFunc) {
        errorFunc(error);
    } else {
        AlertManager::Instance()->ShowNetworkError();
    }
    if (isLoadingUI) ShowLoadingUI(false);
    m_timeout = 0.0f;
}

void NetManager::ShowLoadingUI(bool isShow) {
    // Only a play scene that is there: the accessor would make a second play controller
    // (music, an ad request) in a scene that has none, or during a scene change.
    if (PlayScene* scene = GetEngine().FindObjectOfType<PlayScene>()) scene->ShowLoadingUI(isShow);
}
