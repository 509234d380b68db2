#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace fc {

/// One HTTP(S) request made from start to end by Perform(), which blocks the calling thread
/// until the answer, a failure or the cut-off: for threads of their own (the board's workers),
/// never for the frame loop. Any thread may call it, several at once. It is set up by the same
/// code as HttpClient's requests, under `rules` instead of a client's, and no client sees it:
/// no trace hook, no finish hook (so no record), no recorded answers.
struct HttpCall {
    /// "GET" or "POST"; any other fails at once.
    std::string method = "GET";
    /// An http or https address; other protocols fail.
    std::string url;
    /// Whole header lines, "Name: value", sent in this order (e.g. Authorization, Content-Type).
    std::vector<std::string> headers;
    /// Sent as the body of a POST (no Content-Type is added: give one in `headers`); ignored for
    /// a GET.
    std::string body;
    HttpClient::TransferRules rules;
    /// When set, a call that finds it true fails at once without going out, and one under way
    /// fails soon after it turns true (within about a second). Read, never written.
    const std::atomic<bool>* cutOff = nullptr;

    struct Reply {
        /// The HTTP status, any status, 4xx and 5xx too (no error for them); 0 after a failure.
        int status = 0;
        /// The body of the answer; empty after a failure.
        std::string body;
        /// Absent when an answer came. Otherwise why none did: curl's own text for a failed
        /// connection, a refused protocol, a time limit or the cut-off, also for a body over
        /// rules.maxBodyBytes (see tooLarge); "redirect from https to http refused"; "cut off"
        /// before it went out; "libcurl could not be loaded"; "could not start the transfer";
        /// "method not supported".
        std::optional<std::string> error;
        /// The answer's body was over rules.maxBodyBytes and was refused.
        bool tooLarge = false;
    };

    Reply Perform() const;
};

}  // namespace fc
