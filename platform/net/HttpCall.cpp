/*
 * Runs one request on a handle of its own and waits for it. Perform first checks the cut-off flag,
 * the library and the method, then sets up a CurlTransfer, runs it and turns the outcome into a
 * Reply. Calls share nothing here but the loaded library and whatever flag cutOff points to.
 */
#include "platform/net/HttpCall.h"

#include <utility>

#include "platform/net/CurlLib.h"
#include "platform/net/CurlTransfer.h"

namespace fc {
namespace {

constexpr const char* CUT_OFF = "cut off";
constexpr const char* NO_CURL = "libcurl could not be loaded";
constexpr const char* NO_METHOD = "method not supported";

}  // namespace

HttpCall::Reply HttpCall::Perform() const {
    Reply reply;
    if (cutOff != nullptr && cutOff->load()) {
        reply.error = CUT_OFF;
        return reply;
    }
    // Loaded by the first call that goes out, on the caller's thread.
    const CurlLib* lib = CurlLib::Get();
    if (lib == nullptr) {
        reply.error = NO_CURL;
        return reply;
    }
    const bool post = method == "POST";
    if (!post && method != "GET") {
        reply.error = NO_METHOD;
        return reply;
    }
    CurlTransfer transfer;
    bool ok = transfer.SetUp(url, CurlTransfer::WEB_PROTOCOLS, rules);
    for (const std::string& line : headers) {
        ok = ok && transfer.AddHeader(line);
    }
    ok = ok && (!post || transfer.SetPostBody(body));
    ok = ok && (cutOff == nullptr || transfer.StopWhen(cutOff));
    if (!ok) {
        reply.error = CurlTransfer::SETUP_FAILED;
        return reply;
    }
    const CURLcode result = lib->easy_perform(transfer.easy);
    if (result != CURLE_OK) {
        reply.error = transfer.FailureText(result);
        // Two ways to the same answer: a length declared over the limit ends in
        // CURLE_FILESIZE_EXCEEDED, while a body that grows past it sets tooLarge in WriteBody.
        reply.tooLarge = transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED;
        return reply;
    }
    reply.status = static_cast<int>(transfer.Status());
    reply.body = std::move(transfer.body);
    return reply;
}

}  // namespace fc
