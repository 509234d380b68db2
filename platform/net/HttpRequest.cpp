/*
 * Keeps the outcome of one transfer, which Finish records in a single call, and lets a transfer
 * that is still running be stopped through its client.
 */
#include "platform/net/HttpRequest.h"

#include <utility>

#include "platform/net/HttpClient.h"

namespace fc {

HttpRequest::HttpRequest(HttpClient* client, std::string method, std::string url)
    : m_client(client), m_method(std::move(method)), m_url(std::move(url)) {}

std::span<const std::uint8_t> HttpRequest::Bytes() const {
    // Views m_body without copying it, so the span must not outlive the request.
    return {reinterpret_cast<const std::uint8_t*>(m_body.data()), m_body.size()};
}

std::optional<fc::Picture> HttpRequest::Picture() const {
    if (!m_done || m_error) {
        return std::nullopt;
    }
    return fc::Picture::Decode(m_body);
}

void HttpRequest::Abort() {
    if (!m_done && m_client != nullptr) {
        m_client->Abort(*this);
    }
}

void HttpRequest::Finish(int status, std::string body, std::optional<std::string> error) {
    m_client = nullptr;
    m_done = true;
    m_status = status;
    m_body = std::move(body);
    m_error = std::move(error);
}

}  // namespace fc
