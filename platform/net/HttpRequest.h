#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/render/Picture.h"

namespace fc {

class HttpClient;

/// One GET or POST started by HttpClient, shared between the client (while it runs) and the
/// caller. It changes only inside HttpClient::Poll(), Abort() or the client's Shutdown(), all on
/// the thread that owns the client; nothing here is thread-safe.
///
/// A request may outlive its client: when the client shuts down or is destroyed, every request
/// still running becomes done with the error "aborted". Once done, a request never changes again.
class HttpRequest final {
public:
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// "GET" or "POST".
    const std::string& Method() const { return m_method; }
    /// The address as it was asked for (not the one redirects ended at).
    const std::string& Url() const { return m_url; }

    /// True once the transfer has ended in any way: answered, failed or aborted.
    bool IsDone() const { return m_done; }

    /// Absent while running and after a success. Otherwise a readable text: "HTTP <status>" for
    /// an answer with status 400 or more, "aborted" for Abort() or a client shutdown, the
    /// transfer library's text for a failed connection, a refused protocol, a missing file or a
    /// time limit ("... timed out ...", "... too slow ..."), a text naming the limit for a body
    /// over HttpClient::MAX_BODY_BYTES, "redirect from https to http refused", and a text
    /// beginning "file address refused" for a file:// address outside the allowed folders.
    const std::optional<std::string>& Error() const { return m_error; }

    /// The HTTP status of the last answer (after redirects); 0 when there was none, and for
    /// file:// addresses.
    int Status() const { return m_status; }

    /// The body, empty until the request is done; kept for an error status too (and, after a
    /// failure or an abort, what had arrived by then; never a body over the limit). Text() and
    /// Bytes() are the same bytes; no character set conversion is done.
    const std::string& Text() const { return m_body; }
    std::span<const std::uint8_t> Bytes() const;

    /// Decodes the body as a picture, each time it is called; nullopt while running, after an
    /// error, or when the body is not a picture.
    std::optional<fc::Picture> Picture() const;

    /// Stops the transfer: a running request becomes done with the error "aborted" (the trace
    /// hook sees it too). Does nothing once done.
    void Abort();

private:
    friend class HttpClient;

    HttpRequest(HttpClient* client, std::string method, std::string url);
    void Finish(int status, std::string body, std::optional<std::string> error);

    HttpClient* m_client;  // null once done: the client may be gone by then
    std::string m_method;
    std::string m_url;
    bool m_done = false;
    int m_status = 0;
    std::string m_body;
    std::optional<std::string> m_error;
};

}  // namespace fc
