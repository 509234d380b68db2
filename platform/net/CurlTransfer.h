// Internal to platform/net: one curl transfer as every request of the game is set up, those of
// HttpClient's multi handle and HttpCall's blocking ones alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/net/CurlLib.h"
#include "platform/net/HttpClient.h"

namespace fc {

/// One easy handle and what curl writes into while it runs. Made only once CurlLib::Get() has
/// succeeded; neither copied nor moved, since curl keeps its address for the callbacks.
struct CurlTransfer {
    static constexpr const char* WEB_PROTOCOLS = "http,https";
    static constexpr const char* FILE_PROTOCOL = "file";
    static constexpr const char* SETUP_FAILED = "could not start the transfer";

    CURL* easy = nullptr;  // null when curl could not make one: SetUp then fails
    curl_slist* headers = nullptr;
    std::string body;
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;    // the body passed maxBodyBytes and was cut short
    bool sawHttps = false;    // a hop so far went over https
    bool downgraded = false;  // a redirect from https to http was refused
    const std::atomic<bool>* cutOff = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    /// Gives the transfer its address, the protocols it may use (WEB_PROTOCOLS or
    /// FILE_PROTOCOL, never both) and every rule. False when curl refused an option.
    bool SetUp(const std::string& url, const char* protocols,
               const HttpClient::TransferRules& rules);
    /// Sends this header line ("Name: value"; "Name:" removes one curl would send).
    bool AddHeader(const std::string& line);
    /// Makes the transfer a POST of these bytes (copied).
    bool SetPostBody(const std::string& data);
    /// Fails the transfer soon after *flag turns true (curl looks at least once a second).
    bool StopWhen(const std::atomic<bool>* flag);

    /// The HTTP status of the last answer; 0 when there was none.
    long Status() const;
    /// Why a transfer with this result failed: the refused downgrade, else curl's own text.
    std::string FailureText(CURLcode result) const;
};

}  // namespace fc
