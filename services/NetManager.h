// Remote documents: GET and form POST with a coarse time limit, the loading indicator and the
// network-error alert.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Task.h"

namespace fc {
class HttpRequest;
}

class NetManager final : public fc::Behaviour {
public:
    /// Gets the finished request; read the body with `Text()`.
    using ResponseCallback = std::function<void(const std::shared_ptr<fc::HttpRequest>& request)>;
    /// Gets the client's error text; nullopt when the request only ran out of time on the
    /// shared counter.
    using ErrorCallback = std::function<void(const std::optional<std::string>& error)>;
    /// Told that the request timed out (after the alert); neither callback above runs then.
    using TimeoutCallback = std::function<void()>;
    /// Names a request's wait, for Abandon; 0 is none.
    using RequestId = uint64_t;

    /// One-second waits of game time after which a request counts as timed out.
    static constexpr int TIME_OUT = 10;

    static NetManager* Instance();
    void OnCreated() override;

    /// Starts a GET of `url` and returns at once; the callbacks run on the frame loop. On a
    /// time-out, or a failure without `errorFunc`, the player sees the network-error alert.
    /// `isLoadingUI` shows the play scene's loading indicator while it waits.
    RequestId Get(const std::string& url, ResponseCallback callbackFunc, ErrorCallback errorFunc,
                  bool isLoadingUI, TimeoutCallback timeoutFunc = nullptr);
    /// Ends the wait of a request whose answer nobody wants any more (its screen was closed):
    /// its loading indicator goes at once, and no callback, time-out or alert follows. Nothing
    /// happens for a request that has already ended.
    void Abandon(RequestId id);
    /// As `Get`, with a form POST of one text field per entry of `post`.
    void Post(const std::string& url, const std::map<std::string, std::string>& post,
              ResponseCallback callbackFunc, ErrorCallback errorFunc, bool isLoadingUI);

    /// Seconds waited so far by the requests in flight, one counter for all of them.
    float Timeout() const { return m_timeout; }

private:
    fc::Task WaitForRequest(RequestId id, std::shared_ptr<fc::HttpRequest> request,
                            ResponseCallback callbackFunc, ErrorCallback errorFunc,
                            bool isLoadingUI, TimeoutCallback timeoutFunc);
    RequestId Begin(bool isLoadingUI);
    void ShowLoadingUI(bool isShow);

    static inline NetManager* m_instance = nullptr;
    float m_timeout = 0.0f;
    RequestId m_lastId = 0;
    // The waits under way, each with whether it shows the loading indicator.
    std::map<RequestId, bool> m_waits;
};
