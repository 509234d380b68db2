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

void NetManager::Get(const std::string& url, ResponseCallback callbackFunc, ErrorCallback errorFunc,
                     bool isLoadingUI, TimeoutCallback timeoutFunc) {
    m_timeout = 0.0f;
    std::shared_ptr<fc::HttpRequest> request = fc::HttpClient::Shared().Get(url);
    StartTask(WaitForRequest(std::move(request), std::move(callbackFunc), std::move(errorFunc),
                             isLoadingUI, std::move(timeoutFunc)));
}

void NetManager::Post(const std::string& url, const std::map<std::string, std::string>& post,
                      ResponseCallback callbackFunc, ErrorCallback errorFunc, bool isLoadingUI) {
    m_timeout = 0.0f;
    fc::HttpClient::FormFields form(post.begin(), post.end());
    std::shared_ptr<fc::HttpRequest> request = fc::HttpClient::Shared().Post(url, form);
    StartTask(WaitForRequest(std::move(request), std::move(callbackFunc), std::move(errorFunc),
                             isLoadingUI, nullptr));
}

fc::Task NetManager::WaitForRequest(std::shared_ptr<fc::HttpRequest> request,
                                    ResponseCallback callbackFunc, ErrorCallback errorFunc,
                                    bool isLoadingUI, TimeoutCallback timeoutFunc) {
    if (isLoadingUI) ShowLoadingUI(true);
    while (!request->IsDone()) {
        co_await fc::WaitForSeconds(1.0f);
        // Shared by every request in flight: each one's wait counts for all of them.
        m_timeout += 1.0f;
        if (m_timeout >= static_cast<float>(TIME_OUT)) {
            // The request runs on; a late answer finds nobody waiting for it.
            AlertManager::Instance()->ShowNetworkError();
            if (isLoadingUI) ShowLoadingUI(false);
            m_timeout = 0.0f;
            if (timeoutFunc) timeoutFunc();
            co_return;
        }
    }
    co_await request;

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
