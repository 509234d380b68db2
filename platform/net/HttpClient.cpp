/*
 * Runs requests side by side on one curl multi handle, or answers them from a record. Start either
 * finishes a request on the spot or puts it among the running or the replaying ones; Poll moves
 * transfers along and finishes what is due, and Abort and Shutdown end the rest. A request is
 * finished before the trace and finish hooks hear of it, and Shutdown skips the hooks. File
 * addresses have to pass CheckFileAddress, which compares them with the folders given to
 * SetFileRoots. The state in Impl has no lock, so the calls that use it belong on one thread.
 */
#include "platform/net/HttpClient.h"

#include "platform/host/WorkerThread.h"
#include "platform/net/CurlLib.h"
#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace fc {

namespace {

namespace fs = std::filesystem;

constexpr const char* FILE_NO_ROOTS = "file address refused: no folder is open to file addresses";
constexpr const char* FILE_OUTSIDE = "file address refused: outside the allowed folders";
constexpr const char* FILE_MALFORMED = "file address refused: not a local path";
// Also compared with the errors in a record: Poll holds back a recorded answer with exactly this
// text, so a new wording would let older records finish by themselves.
constexpr const char* ABORTED = "aborted";
constexpr const char* TOO_LARGE = "response body over 16 MiB";

constexpr const char* NO_CURL = "downloads are off: libcurl could not be loaded";
constexpr const char* OFFLINE = "offline: not in the record";

// Only for code that runs once a transfer exists, i.e. after CurlLib::Get() succeeded.
const CurlLib& Lib() { return *CurlLib::Get(); }

// What one running request needs while curl works on it; freed when it finishes.
struct Transfer {
    // The caller may drop its own pointer while the transfer runs; this one keeps the request
    // alive until it is finished.
    std::shared_ptr<HttpRequest> request;
    CurlTransfer curl;
    bool settled = false;  // its first Poll has waited for it (SetSettleTime)
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A folder as the checks compare it: absolute, links resolved, no trailing separator.
fs::path NormalFolder(const fs::path& folder) {
    std::error_code error;
    fs::path normal = fs::weakly_canonical(fs::absolute(folder, error), error).lexically_normal();
    // A trailing separator leaves an empty last part that would match no file below the folder, so
    // "/srv/maps/" becomes "/srv/maps". The root folder "/" has no relative path and is kept.
    if (normal.has_relative_path() && normal.filename().empty()) {
        normal = normal.parent_path();
    }
    return normal;
}

// Compares whole path parts, not characters: /srv/maps holds /srv/maps/a.txt but not
// /srv/maps2/a.txt. The folder itself counts as inside; a target with fewer parts than root does
// not.
bool IsInside(const fs::path& target, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first ==
           root.end();
}

struct FileCheck {
    bool isFile = false;
    std::string url;    // what curl is given: the checked path, nothing else
    std::string error;  // empty when allowed
};

// Parsed with curl's own parser and flags, so that what counts as a file address here is what
// curl would open.
FileCheck CheckFileAddress(const std::string& url, const std::vector<fs::path>& roots) {
    FileCheck check;
    std::unique_ptr<CURLU, decltype(Lib().url_cleanup)> parsed(Lib().url(), Lib().url_cleanup);
    if (!parsed || Lib().url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        // curl could not read it either (and it gets no file protocol); a clear text all the same.
        if (Lower(url.substr(0, url.find(':'))) == "file") {
            check.isFile = true;
            check.error = FILE_MALFORMED;
        }
        return check;
    }
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (Lib().url_get(parsed.get(), which, &text, flags) != CURLUE_OK || text == nullptr) {
            return std::nullopt;
        }
        std::string result(text);
        Lib().free(text);
        return result;
    };
    if (Lower(part(CURLUPART_SCHEME, 0).value_or("")) != "file") {
        return check;
    }
    check.isFile = true;
    if (roots.empty()) {
        check.error = FILE_NO_ROOTS;
        return check;
    }
    const std::string host = Lower(part(CURLUPART_HOST, 0).value_or(""));
    const std::optional<std::string> path = part(CURLUPART_PATH, CURLU_URLDECODE);
    if ((!host.empty() && host != "localhost") || !path || path->empty() || (*path)[0] != '/' ||
        path->find('\0') != std::string::npos) {
        check.error = FILE_MALFORMED;
        return check;
    }
    // Decoded first, then rid of dot segments: "%2e%2e" is as much a step up as "..".
    std::error_code error;
    // Links in the existing part are resolved too, so a link inside an allowed folder that points
    // elsewhere is judged by its destination. A missing file is no error here; the transfer fails
    // on it later.
    const fs::path target = fs::weakly_canonical(fs::path(*path).lexically_normal(), error);
    if (error) {
        check.error = FILE_MALFORMED;
        return check;
    }
    // With the root /srv/maps, a path of /srv/maps/%2e%2e/key has come down to /srv/key by now,
    // matches no root and ends as FILE_OUTSIDE.
    for (const fs::path& root : roots) {
        if (IsInside(target, root)) {
            // The address is built anew from the checked path, so curl is given what was compared
            // and not the caller's spelling.
            check.url = FileUrl(target.string());
            return check;
        }
    }
    check.error = FILE_OUTSIDE;
    return check;
}

std::string Escape(CURL* easy, const std::string& text) {
    char* escaped = Lib().easy_escape(easy, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        return {};
    }
    std::string result(escaped);
    Lib().free(escaped);
    return result;
}

}  // namespace

struct HttpClient::Impl {
    // Made by the first Start that goes out or the first Wait; null again after Shutdown, and a
    // later request makes a new one.
    CURLM* multi = nullptr;
    // Keyed by the request's address, which cannot be reused while the entry stands because its
    // Transfer holds the request.
    std::unordered_map<const HttpRequest*, std::unique_ptr<Transfer>> running;
    TraceHook trace;
    std::vector<fs::path> fileRoots;
    TransferRules rules;  // the defaults, but for SetTransferLimits and SetCaFile
    FinishHook finishHook;
    long frame = 0;
    // answers and answerUsed run in parallel. replaying keeps positions in answers, so the list
    // must stay as it is while requests wait there.
    std::vector<Answer> answers;
    std::vector<bool> answerUsed;
    bool offline = false;
    std::chrono::milliseconds settle{0};
    // Requests answered from the record, waiting for their frame.
    std::vector<std::pair<std::shared_ptr<HttpRequest>, std::size_t>> replaying;

    ~Impl() {
        if (multi != nullptr) {
            Lib().multi_cleanup(multi);
        }
    }

    void Trace(const HttpRequest& request) const {
        if (trace) {
            trace(request.Method(), request.Url(), request.Error().value_or("ok"));
        }
    }

    // atStart is true when the request ended inside Start. The trace hook is called ahead of the
    // finish hook.
    void Done(const HttpRequest& request, bool atStart) const {
        Trace(request);
        if (finishHook) {
            finishHook(request, atStart);
        }
    }

    // The first unused recorded answer for this request, or none.
    std::optional<std::size_t> TakeAnswer(const std::string& method, const std::string& url) {
        // Repeats take successive entries: the second GET of one address gets the second matching
        // answer, and once these are used up the request counts as not recorded.
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!answerUsed[i] && answers[i].method == method && answers[i].url == url) {
                answerUsed[i] = true;
                return i;
            }
        }
        return std::nullopt;
    }

    void FinishReplayed(HttpRequest& request, const Answer& answer) const {
        request.Finish(answer.status, answer.body.value_or(std::string()), answer.error);
    }

    // Takes the transfer out of curl and out of the table and completes its request. The
    // returned pointer keeps the request alive for the caller's trace call.
    std::shared_ptr<HttpRequest> Finish(const HttpRequest* key, std::optional<CURLcode> result) {
        auto found = running.find(key);
        // Already finished or never sent: there is nothing to end, and the caller gets null and
        // calls no hook.
        if (found == running.end()) {
            return nullptr;
        }
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        running.erase(found);
        CurlTransfer& curl = transfer->curl;
        // Has to come before transfer is destroyed at the end of this method, since curl wants an
        // easy handle out of its multi handle before it is cleaned up.
        Lib().multi_remove_handle(multi, curl.easy);

        const long status = curl.Status();
        std::optional<std::string> error;
        // No result means that the client is ending the transfer, not curl. A refused downgrade
        // goes ahead of the size, and the HTTP status counts last, only when curl itself
        // succeeded: a 404 gives the error "HTTP 404" and keeps its body.
        if (!result) {
            error = ABORTED;
        } else if (!curl.downgraded && (curl.tooLarge || *result == CURLE_FILESIZE_EXCEEDED)) {
            error = TOO_LARGE;
            curl.body = std::string();  // a partial 16 MiB is of no use to anyone
        } else if (*result != CURLE_OK) {
            error = curl.FailureText(*result);
        } else if (status >= 400) {
            error = "HTTP " + std::to_string(status);
        }
        std::shared_ptr<HttpRequest> request = std::move(transfer->request);
        request->Finish(static_cast<int>(status), std::move(curl.body), std::move(error));
        return request;
    }
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() { Shutdown(); }

void HttpClient::LoadLibraryAhead() {
    // Its destructor at process exit waits for a load under way.
    static WorkerThread s_loader("curl loader");
    static std::once_flag s_once;
    // Only the first call posts the load. A request started meanwhile waits inside CurlLib::Get(),
    // whose static is initialised once for all threads.
    std::call_once(s_once, [] { s_loader.Post([] { CurlLib::Get(); }); });
}

HttpClient& HttpClient::Shared() {
    static HttpClient s_client;
    return s_client;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url) {
    return Start("GET", url, nullptr);
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const FormFields& fields) {
    return Start("POST", url, &fields);
}

std::shared_ptr<HttpRequest> HttpClient::Start(std::string method, const std::string& url,
                                               const FormFields* fields) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(this, std::move(method), url));
    if (const std::optional<std::size_t> taken = m_impl->TakeAnswer(request->Method(), url)) {
        const Answer& answer = m_impl->answers[*taken];
        // An entry with neither body nor error is used up but answers nothing: the request goes on
        // as if it were not recorded.
        if (answer.body || answer.error) {
            if (answer.atStart) {
                m_impl->FinishReplayed(*request, answer);
                // Done runs inside Start here and for the refusals below, so the hooks hear of the
                // request before the caller holds its pointer.
                m_impl->Done(*request, true);
            } else {
                m_impl->replaying.emplace_back(request, *taken);
            }
            return request;
        }
    }
    if (m_impl->offline) {
        request->Finish(0, {}, OFFLINE);
        m_impl->Done(*request, true);
        return request;
    }
    // Loaded here, on the first request that goes out: a run without one never pays for it.
    if (CurlLib::Get() == nullptr) {
        request->Finish(0, {}, NO_CURL);
        m_impl->Done(*request, true);
        return request;
    }
    const FileCheck file = CheckFileAddress(url, m_impl->fileRoots);
    if (!file.error.empty()) {
        request->Finish(0, {}, file.error);
        m_impl->Done(*request, true);
        return request;
    }
    if (m_impl->multi == nullptr) {
        m_impl->multi = Lib().multi_init();
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    CurlTransfer& curl = transfer->curl;
    // A transfer gets file or the web protocols, never both: a file address is only ever one
    // that passed the folder check.
    bool ok = m_impl->multi != nullptr &&
              curl.SetUp(file.isFile ? file.url : url,
                         file.isFile ? CurlTransfer::FILE_PROTOCOL : CurlTransfer::WEB_PROTOCOLS,
                         m_impl->rules) &&
              Lib().easy_setopt(curl.easy, CURLOPT_PRIVATE, transfer.get()) == CURLE_OK;
    // A GET passes null fields. Names and values are escaped, so only the separators stay bare: a
    // = "x y" and b = "1&2" give a=x%20y&b=1%262.
    if (ok && fields != nullptr) {
        std::string form;
        for (const auto& [name, value] : *fields) {
            if (!form.empty()) {
                form += '&';
            }
            form += Escape(curl.easy, name) + '=' + Escape(curl.easy, value);
        }
        ok = curl.SetPostBody(form);
    }
    if (!ok || Lib().multi_add_handle(m_impl->multi, curl.easy) != CURLM_OK) {
        request->Finish(0, {}, CurlTransfer::SETUP_FAILED);
        m_impl->Done(*request, true);
        return request;
    }
    // The pointer given as CURLOPT_PRIVATE stays good, since only the owning unique_ptr moves, not
    // the Transfer.
    m_impl->running.emplace(request.get(), std::move(transfer));
    return request;
}

void HttpClient::Poll() {
    // Recorded answers first, in the order their requests started; an aborted one waits for
    // the game's own Abort.
    std::vector<std::shared_ptr<HttpRequest>> replayed;
    for (auto it = m_impl->replaying.begin(); it != m_impl->replaying.end();) {
        const Answer& answer = m_impl->answers[it->second];
        // An answer is due once the client's frame has reached its own: one recorded for frame 120
        // waits through 119 and is given by the first Poll at 120 or later.
        if (answer.frame <= m_impl->frame && answer.error != std::optional<std::string>(ABORTED)) {
            m_impl->FinishReplayed(*it->first, answer);
            replayed.push_back(std::move(it->first));
            it = m_impl->replaying.erase(it);
        } else {
            ++it;
        }
    }
    // The hooks wait until the loop is over, because one that starts or aborts a request changes
    // replaying and would spoil the iterator.
    for (const auto& request : replayed) {
        m_impl->Done(*request, false);
    }
    if (m_impl->multi == nullptr || m_impl->running.empty()) {
        return;
    }
    // Transfers seen for the first time may be waited for (SetSettleTime).
    std::vector<const Transfer*> unsettled;
    for (auto& [key, transfer] : m_impl->running) {
        if (!transfer->settled && m_impl->settle.count() > 0) {
            // Marked before the wait, so a transfer is waited for in one Poll only, however that
            // wait ends.
            transfer->settled = true;
            unsettled.push_back(transfer.get());
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + m_impl->settle;
    // Hooks run after the message loop, so that one that starts or aborts a request cannot
    // disturb curl's queue while it is being read.
    std::vector<std::shared_ptr<HttpRequest>> finished;
    while (true) {
        int stillRunning = 0;
        Lib().multi_perform(m_impl->multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = Lib().multi_info_read(m_impl->multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* transfer = nullptr;
            Lib().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied out before Finish, which removes the handle and thereby ends the life of
            // message.
            const CURLcode result = message->data.result;
            if (transfer != nullptr) {
                std::erase(unsettled, transfer);
                finished.push_back(m_impl->Finish(transfer->request.get(), result));
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // With no settle time unsettled is empty and the loop makes one pass. Otherwise it goes on
        // until the new transfers are done, nothing is running or the time is up.
        if (unsettled.empty() || stillRunning == 0 || now >= deadline) {
            break;
        }
        // left is cut to whole milliseconds, so 1 is added: with 0.4 ms to go it waits 1 ms
        // instead of spinning on 0. With 200 ms to go it waits at most 50 per round.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        Lib().multi_poll(m_impl->multi, nullptr, 0,
                         static_cast<int>(std::min<long long>(left.count() + 1, 50)), nullptr);
    }
    for (const auto& request : finished) {
        if (request) {
            m_impl->Done(*request, false);
        }
    }
}

void HttpClient::Wait(int maxMilliseconds) {
    if (CurlLib::Get() == nullptr) {
        return;
    }
    // A handle is made even with nothing running, since multi_poll sleeps out its time without
    // transfers too. Wait finishes no request itself; that is left to Poll.
    if (m_impl->multi == nullptr) {
        m_impl->multi = Lib().multi_init();
    }
    if (m_impl->multi != nullptr) {
        Lib().multi_poll(m_impl->multi, nullptr, 0, maxMilliseconds, nullptr);
    }
}

// Live transfers only; requests waiting in replaying are not counted.
std::size_t HttpClient::RunningCount() const { return m_impl->running.size(); }

void HttpClient::Shutdown() {
    // No trace here: at process exit whatever the hook writes to may already be gone.
    while (!m_impl->running.empty()) {
        m_impl->Finish(m_impl->running.begin()->first, std::nullopt);
    }
    for (auto& [request, index] : m_impl->replaying) {
        request->Finish(0, {}, std::string(ABORTED));
    }
    m_impl->replaying.clear();
    // Comes after the loop, when no easy handle is left in it.
    if (m_impl->multi != nullptr) {
        Lib().multi_cleanup(m_impl->multi);
        m_impl->multi = nullptr;
    }
}

void HttpClient::SetTraceHook(TraceHook hook) { m_impl->trace = std::move(hook); }

void HttpClient::SetFileRoots(std::vector<std::string> folders) {
    m_impl->fileRoots.clear();
    for (const std::string& folder : folders) {
        if (!folder.empty()) {
            m_impl->fileRoots.push_back(NormalFolder(folder));
        }
    }
}

void HttpClient::SetFinishHook(FinishHook hook) { m_impl->finishHook = std::move(hook); }

void HttpClient::SetFrame(long frame) { m_impl->frame = frame; }

long HttpClient::Frame() const { return m_impl->frame; }

void HttpClient::SetOffline(bool offline) { m_impl->offline = offline; }

void HttpClient::SetSettleTime(std::chrono::milliseconds limit) { m_impl->settle = limit; }

void HttpClient::SetReplay(std::vector<Answer> answers) {
    m_impl->answers = std::move(answers);
    m_impl->answerUsed.assign(m_impl->answers.size(), false);
}

void HttpClient::SetCaFile(const std::string& path) { m_impl->rules.caFile = path; }

void HttpClient::SetTransferLimits(const TransferLimits& limits) { m_impl->rules.limits = limits; }

std::string FileUrl(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    const std::string text = (error ? fs::path(path) : absolute).lexically_normal().string();
    std::string url = "file://";
    // Each byte outside the plain set becomes % and two hex digits, the high half first: a space
    // is 0x20, so "/maps/a b" ends in "/maps/a%20b". Text in UTF-8 is escaped byte by byte.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += c;
        } else {
            url += '%';
            url += HEX[byte >> 4];
            url += HEX[byte & 0x0F];
        }
    }
    return url;
}

// Returns the reason why an address cannot serve as a base, or an empty string when nothing speaks
// against it.
std::string BaseAddressProblem(const std::string& url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return "holds a space or a control character";
        }
    }
    // Without curl nothing is ever downloaded from the address: nothing to refuse it for.
    if (CurlLib::Get() == nullptr) {
        return {};
    }
    std::unique_ptr<CURLU, decltype(Lib().url_cleanup)> parsed(Lib().url(), Lib().url_cleanup);
    // No flags, unlike in CheckFileAddress: no scheme is guessed, so a bare host/maps is refused.
    if (!parsed || Lib().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return "not an http://, https:// or file:// address";
    }
    auto has = [&](CURLUPart which) {
        char* text = nullptr;
        const bool present =
            Lib().url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text != nullptr;
        const bool nonEmpty = present && text[0] != '\0';
        Lib().free(text);
        return nonEmpty;
    };
    char* schemeText = nullptr;
    Lib().url_get(parsed.get(), CURLUPART_SCHEME, &schemeText, 0);
    const std::string scheme = Lower(schemeText != nullptr ? schemeText : "");
    Lib().free(schemeText);
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        return "not an http://, https:// or file:// address";
    }
    // The parsed parts alone miss a lone mark: an address that ends in "?" has an empty query, so
    // the text itself is searched too.
    if (has(CURLUPART_QUERY) || has(CURLUPART_FRAGMENT) ||
        url.find_first_of("?#") != std::string::npos) {
        return "holds a query or a fragment, which the documents' names would land in";
    }
    if (scheme == "file") {
        char* host = nullptr;
        Lib().url_get(parsed.get(), CURLUPART_HOST, &host, 0);
        const std::string hostText = Lower(host != nullptr ? host : "");
        Lib().free(host);
        if (!hostText.empty() && hostText != "localhost") {
            return "a file address names a folder on this machine: file:///path/";
        }
    } else if (!has(CURLUPART_HOST)) {
        return "names no host";
    }
    return {};
}

void HttpClient::Abort(HttpRequest& request) {
    auto& replaying = m_impl->replaying;
    const auto held = std::find_if(replaying.begin(), replaying.end(),
                                   [&](const auto& r) { return r.first.get() == &request; });
    if (held != replaying.end()) {
        // Moved out before the erase, so that the request outlives its place in the list and the
        // hooks can still be given it.
        std::shared_ptr<HttpRequest> finished = std::move(held->first);
        replaying.erase(held);
        finished->Finish(0, {}, std::string(ABORTED));
        m_impl->Done(*finished, false);
        return;
    }
    // Null when the request is not running, so aborting a finished one does nothing and calls no
    // hook.
    if (std::shared_ptr<HttpRequest> finished = m_impl->Finish(&request, std::nullopt)) {
        m_impl->Done(*finished, false);
    }
}

}  // namespace fc
