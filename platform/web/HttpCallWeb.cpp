// HttpCall in the browser: one synchronous browser request, which the page allows on the game's
// own threads (the board's workers) and never on the frame-loop thread.
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <cstring>
#include <utility>

#include "platform/net/HttpCall.h"

namespace fc {
namespace {

// Perform turns one call into a blocking emscripten_fetch and the outcome into a Reply. It turns
// away what it cannot carry out before anything is sent, lays out the headers as the browser wants
// them, then waits inside the fetch itself, so the reply is complete on return. Failures come back
// as text in the reply's error.
constexpr const char* CUT_OFF = "cut off";
constexpr const char* NO_METHOD = "method not supported";
constexpr const char* ON_FRAME_THREAD =
    "could not start the transfer: not on the page's own thread";

}  // namespace

HttpCall::Reply HttpCall::Perform() const {
    Reply reply;
    if (cutOff != nullptr && cutOff->load()) {
        reply.error = CUT_OFF;
        return reply;
    }
    const bool post = method == "POST";
    if (!post && method != "GET") {
        reply.error = NO_METHOD;
        return reply;
    }
    if (emscripten_is_main_browser_thread()) {
        reply.error = ON_FRAME_THREAD;
        return reply;
    }
    // Header lines split into the name, value pairs the browser takes.
    std::vector<std::string> parts;
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        // A line without a colon is dropped. "Accept: text/plain" gives "Accept" and "text/plain";
        // a value of nothing but spaces becomes empty.
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        parts.push_back(line.substr(0, colon));
        parts.push_back(std::move(value));
    }
    std::vector<const char*> pointers;
    // A second pass, because growing `parts` can move its strings and leave earlier c_str pointers
    // dangling. The closing null ends the list.
    for (const std::string& part : parts) pointers.push_back(part.c_str());
    pointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = static_cast<unsigned long>(rules.limits.totalMilliseconds);
    attr.requestHeaders = pointers.data();
    if (post) {
        attr.requestData = body.data();
        attr.requestDataSize = body.size();
    }
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (fetch == nullptr) {
        reply.error = "could not start the transfer";
        return reply;
    }
    // Status 0 means no HTTP answer came. A 404 is an answer: it takes the last branch, with its
    // status and body and no error.
    if (fetch->status == 0) {
        reply.error =
            std::string("could not connect") +
            (fetch->statusText[0] ? std::string(": ") + fetch->statusText : std::string());
    } else if (fetch->numBytes > rules.maxBodyBytes) {
        reply.error = "response body over the limit";
        reply.tooLarge = true;
    } else {
        reply.status = fetch->status;
        if (fetch->data != nullptr)
            reply.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    return reply;
}

}  // namespace fc
