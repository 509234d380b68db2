// HttpClient in the browser: http and https through the browser's own requests
// (emscripten_fetch), file:// addresses read from the page's file system. The requests answer
// on the frame-loop thread between frames; Poll finishes them in the order they answered.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/net/HttpClient.h"

namespace fc {

namespace {

namespace fs = std::filesystem;

// Start settles a request at once, from a recorded answer or with a refusal, or else turns it into
// a heap-allocated Transfer: a browser fetch, or a file read on the spot. Transfers that have
// their answer queue up in Impl until Poll finishes the requests, frees the transfers and then
// runs the hooks. Abort and Shutdown finish a request early but leave its Transfer to the pending
// answer. The queue and the maps have no lock, so calls and fetch callbacks belong on one thread,
// with Poll called regularly to move things on.
constexpr const char* FILE_NO_ROOTS = "file address refused: no folder is open to file addresses";
constexpr const char* FILE_OUTSIDE = "file address refused: outside the allowed folders";
constexpr const char* FILE_MALFORMED = "file address refused: not a local path";
constexpr const char* ABORTED = "aborted";
constexpr const char* TOO_LARGE = "response body over 16 MiB";
constexpr const char* OFFLINE = "offline: not in the record";
constexpr const char* NOT_WEB = "protocol not supported: only http, https and file";
constexpr const char* SETUP_FAILED = "could not start the transfer";

// One request on its way: the browser's transfer, or a file already read.
struct Transfer {
    std::shared_ptr<HttpRequest> request;  // null once aborted: the answer is dropped
    // Set while the browser's fetch is open; Answered closes it and clears this. Stays null for a
    // file.
    emscripten_fetch_t* fetch = nullptr;
    std::string form;  // a POST's body, kept until the browser has sent it
    std::vector<Transfer*>* answeredList = nullptr;  // its client's, for the answer
    bool answered = false;
    int status = 0;
    std::string body;
    // Empty means success. A file has no HTTP status, so its status stays 0 even when it was read
    // well.
    std::optional<std::string> error;
};

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Scheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : Lower(url.substr(0, colon));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each %XX into its byte: "%41" is 4 * 16 + 1 = 65, "A". A cut-off or non-hex escape, such
// as "%4" or "%zz", fails the whole text instead of passing through as it stands.
std::optional<std::string> PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Works byte by byte, so a space becomes "%20" and a two-byte UTF-8 letter becomes two escapes.
// "&" and "=" are escaped too, which keeps them apart from the separators Start puts between form
// fields.
std::string Escape(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

// A folder as the checks compare it: absolute, links resolved, no trailing separator.
fs::path NormalFolder(const fs::path& folder) {
    std::error_code error;
    fs::path normal = fs::weakly_canonical(fs::absolute(folder, error), error).lexically_normal();
    // "/data/" iterates with an empty last component that no file below it would match in
    // IsInside, so the parent is taken. The root "/" has no relative part and is left alone.
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    return normal;
}

// Compares whole path components, not characters: "/data/ab" is not inside "/data/a", though the
// text begins the same. A folder counts as inside itself.
bool IsInside(const fs::path& target, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first ==
           root.end();
}

// The checked path of a file:// address inside one of `roots`, or why it is refused.
struct FileCheck {
    std::string path;
    std::string error;
};

FileCheck CheckFileAddress(const std::string& url, const std::vector<fs::path>& roots) {
    FileCheck check;
    if (roots.empty()) {
        check.error = FILE_NO_ROOTS;
        return check;
    }
    const std::string rest = url.substr(std::strlen("file:"));
    // Cut before decoding, so an escaped "%3F" stays part of the file name.
    const std::size_t cut = rest.find_first_of("?#");
    std::string address = rest.substr(0, cut);
    if (!address.starts_with("//")) {
        check.error = FILE_MALFORMED;
        return check;
    }
    address.erase(0, 2);
    const std::size_t slash = address.find('/');
    const std::string host = Lower(address.substr(0, slash));
    const std::optional<std::string> path =
        slash == std::string::npos ? std::nullopt : PercentDecoded(address.substr(slash));
    // An embedded zero byte is refused because C file functions would stop reading the name there.
    // An address with a host but no slash after it has no path and ends here too.
    if ((!host.empty() && host != "localhost") || !path || path->empty() ||
        path->find('\0') != std::string::npos) {
        check.error = FILE_MALFORMED;
        return check;
    }
    // Decoded first, then rid of dot segments: "%2e%2e" is as much a step up as "..".
    std::error_code error;
    // Links are resolved as they were for the roots, so a link inside an allowed folder that
    // points elsewhere is judged by where it leads.
    const fs::path target = fs::weakly_canonical(fs::path(*path).lexically_normal(), error);
    if (error) {
        check.error = FILE_MALFORMED;
        return check;
    }
    for (const fs::path& root : roots) {
        if (IsInside(target, root)) {
            check.path = target.string();
            return check;
        }
    }
    check.error = FILE_OUTSIDE;
    return check;
}

}  // namespace

struct HttpClient::Impl {
    std::unordered_map<const HttpRequest*, Transfer*> running;
    // Answered transfers, in the order they answered, for the next Poll.
    std::vector<Transfer*> answered;
    // Called for each request that Done reports, before the finish hook.
    TraceHook trace;
    std::vector<fs::path> fileRoots;
    TransferRules rules;
    FinishHook finishHook;
    long frame = 0;
    std::vector<Answer> answers;
    // Parallel to `answers`: true once TakeAnswer has handed that entry out.
    std::vector<bool> answerUsed;
    bool offline = false;
    // Requests waiting for their recorded frame, each with its index into `answers`; replacing
    // that list while some wait would change what they receive.
    std::vector<std::pair<std::shared_ptr<HttpRequest>, std::size_t>> replaying;

    void Trace(const HttpRequest& request) const {
        if (trace) trace(request.Method(), request.Url(), request.Error().value_or("ok"));
    }

    // `atStart` tells the hook that the request ended inside Start, before the caller had the
    // handle, rather than later in Poll or Abort.
    void Done(const HttpRequest& request, bool atStart) const {
        Trace(request);
        if (finishHook) finishHook(request, atStart);
    }

    // Each recorded answer serves once, in list order: two GETs of the same address receive the
    // first and then the second matching entry.
    std::optional<std::size_t> TakeAnswer(const std::string& method, const std::string& url) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (!answerUsed[i] && answers[i].method == method && answers[i].url == url) {
                answerUsed[i] = true;
                return i;
            }
        }
        return std::nullopt;
    }

    // Serves as both the success and the error callback. It only stores the result and queues the
    // transfer; the request is finished later by Poll. An aborted transfer comes through here as
    // well, since its Transfer is still allocated.
    static void Answered(emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        transfer->answered = true;
        transfer->status = fetch->status;
        // Redirect codes up to 399 count as success. A 404 keeps its body and also gets the error
        // "HTTP 404".
        const bool ok = fetch->status >= 200 && fetch->status < 400;
        if (fetch->numBytes > MAX_BODY_BYTES) {
            transfer->error = TOO_LARGE;
        } else {
            if (fetch->data != nullptr)
                transfer->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            if (fetch->status == 0)
                transfer->error =
                    std::string("could not connect") +
                    (fetch->statusText[0] ? std::string(": ") + fetch->statusText : std::string());
            else if (!ok)
                transfer->error = "HTTP " + std::to_string(fetch->status);
        }
        // Closing frees the fetch's data and status text, so everything needed has been copied by
        // now.
        emscripten_fetch_close(fetch);
        transfer->fetch = nullptr;
        transfer->answeredList->push_back(transfer);
    }
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() { Shutdown(); }

// The browser's fetch has no library to load.
void HttpClient::LoadLibraryAhead() {}

// Created on first use, and the same client for every caller.
HttpClient& HttpClient::Shared() {
    static HttpClient s_client;
    return s_client;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url) {
    return Start("GET", url, nullptr);
}

// The non-null pointer is what marks a form: even with no fields, the request carries the form
// content type and an empty body.
std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const FormFields& fields) {
    return Start("POST", url, &fields);
}

// Looks for a recorded answer first, so a replay is served even when offline or when the protocol
// is one that would be refused. Otherwise the offline switch, the protocol and the file checks may
// each end the request here. The caller gets a request in every case, possibly one already
// finished.
std::shared_ptr<HttpRequest> HttpClient::Start(std::string method, const std::string& url,
                                               const FormFields* fields) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(this, std::move(method), url));
    auto doneAtStart = [&](const std::string& error) {
        request->Finish(0, {}, error);
        m_impl->Done(*request, true);
        return request;
    };
    if (const std::optional<std::size_t> taken = m_impl->TakeAnswer(request->Method(), url)) {
        const Answer& answer = m_impl->answers[*taken];
        // A record with neither body nor error is used up but answers nothing; the request goes on
        // as if none had been found.
        if (answer.body || answer.error) {
            if (answer.atStart) {
                request->Finish(answer.status, answer.body.value_or(std::string()), answer.error);
                m_impl->Done(*request, true);
            } else {
                m_impl->replaying.emplace_back(request, *taken);
            }
            return request;
        }
    }
    if (m_impl->offline) return doneAtStart(OFFLINE);
    const std::string scheme = Scheme(url);
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->answeredList = &m_impl->answered;
    if (scheme == "file") {
        const FileCheck file = CheckFileAddress(url, m_impl->fileRoots);
        if (!file.error.empty()) return doneAtStart(file.error);
        // Read now, finished by the next Poll, as a transfer of the desktop's would be.
        std::ifstream in(file.path, std::ios::binary);
        std::error_code ec;
        // Opening a directory as a stream can succeed on some systems, so it is tested for
        // separately.
        if (!in || fs::is_directory(file.path, ec)) {
            transfer->error = "Couldn't read a file:// file";
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            transfer->body = text.str();
            if (transfer->body.size() > MAX_BODY_BYTES) {
                transfer->body.clear();
                transfer->error = TOO_LARGE;
            }
        }
        transfer->answered = true;
        m_impl->answered.push_back(transfer.get());
        // From here the Transfer has no smart pointer; Poll takes it back from the answered list
        // and deletes it.
        m_impl->running.emplace(request.get(), transfer.release());
        return request;
    }
    if (scheme != "http" && scheme != "https") return doneAtStart(NOT_WEB);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request->Method().c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(m_impl->rules.limits.totalMilliseconds);
    attr.onsuccess = &Impl::Answered;
    attr.onerror = &Impl::Answered;
    // The Transfer's heap address stays the same after the release below, so the callback can rely
    // on it.
    attr.userData = transfer.get();
    static const char* const FORM_HEADERS[] = {"Content-Type", "application/x-www-form-urlencoded",
                                               nullptr};
    if (fields != nullptr) {
        for (const auto& [name, value] : *fields) {
            // Fields a=1 and b=x y become "a=1&b=x%20y". The text is complete before its data
            // pointer is taken, as appending could move it.
            if (!transfer->form.empty()) transfer->form += '&';
            transfer->form += Escape(name) + '=' + Escape(value);
        }
        attr.requestHeaders = FORM_HEADERS;
        attr.requestData = transfer->form.data();
        attr.requestDataSize = transfer->form.size();
    }
    Transfer* held = transfer.get();
    // Registered before the fetch starts, so an answer that arrives during the call finds
    // everything in place.
    m_impl->running.emplace(request.get(), transfer.release());
    held->fetch = emscripten_fetch(&attr, url.c_str());
    // If the callback has already run, the transfer is in the answered list and Poll will free it;
    // deleting it here as well would free it twice.
    if (held->fetch == nullptr && !held->answered) {
        m_impl->running.erase(request.get());
        delete held;
        return doneAtStart(SETUP_FAILED);
    }
    return request;
}

// Recorded answers that are due come first, then the transfers in the order they answered. Hooks
// run after both loops, so a hook that starts or aborts a request does not disturb a list being
// walked.
void HttpClient::Poll() {
    std::vector<std::shared_ptr<HttpRequest>> finished;
    for (auto it = m_impl->replaying.begin(); it != m_impl->replaying.end();) {
        const Answer& answer = m_impl->answers[it->second];
        // An answer recorded for frame 120 is given by the first Poll with the frame at 120 or
        // later. One recorded as aborted is held back until the game calls Abort itself.
        if (answer.frame <= m_impl->frame && answer.error != std::optional<std::string>(ABORTED)) {
            it->first->Finish(answer.status, answer.body.value_or(std::string()), answer.error);
            finished.push_back(std::move(it->first));
            it = m_impl->replaying.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Transfer*> answered;
    // Takes the whole batch; a transfer queued from now on waits for the next Poll.
    answered.swap(m_impl->answered);
    for (Transfer* transfer : answered) {
        std::unique_ptr<Transfer> owned(transfer);
        if (!transfer->request) continue;  // aborted: its request was finished then
        // The map's key is the request's address, so the entry goes while the request is certainly
        // alive.
        m_impl->running.erase(transfer->request.get());
        transfer->request->Finish(transfer->status, std::move(transfer->body),
                                  std::move(transfer->error));
        finished.push_back(std::move(transfer->request));
    }
    for (const auto& request : finished) m_impl->Done(*request, false);
}

void HttpClient::Wait(int) {}

// Includes transfers that have answered but not been polled; leaves out aborted ones and recorded
// answers still waiting.
std::size_t HttpClient::RunningCount() const { return m_impl->running.size(); }

// The browser's transfer is left to end on its own (closing it early races with its answer);
// its answer is then dropped.
static void Drop(std::unordered_map<const HttpRequest*, Transfer*>& running,
                 const HttpRequest* key) {
    auto found = running.find(key);
    if (found == running.end()) return;
    // The Transfer itself must survive: Answered will still write to it, and Poll deletes it when
    // it finds no request.
    found->second->request = nullptr;
    running.erase(found);
}

void HttpClient::Shutdown() {
    while (!m_impl->running.empty()) {
        auto it = m_impl->running.begin();
        // Copied before Drop lets go of the transfer's reference, which may be the last one. These
        // requests finish without Done, so the hooks do not hear of them, unlike in Abort.
        std::shared_ptr<HttpRequest> request = it->second->request;
        Drop(m_impl->running, it->first);
        if (request) request->Finish(0, {}, std::string(ABORTED));
    }
    for (auto& [request, index] : m_impl->replaying) request->Finish(0, {}, std::string(ABORTED));
    m_impl->replaying.clear();
}

void HttpClient::SetTraceHook(TraceHook hook) { m_impl->trace = std::move(hook); }

// Replaces the earlier list. Empty names are skipped, and with no folder left every file address
// is refused.
void HttpClient::SetFileRoots(std::vector<std::string> folders) {
    m_impl->fileRoots.clear();
    for (const std::string& folder : folders)
        if (!folder.empty()) m_impl->fileRoots.push_back(NormalFolder(folder));
}

void HttpClient::SetFinishHook(FinishHook hook) { m_impl->finishHook = std::move(hook); }
void HttpClient::SetFrame(long frame) { m_impl->frame = frame; }
long HttpClient::Frame() const { return m_impl->frame; }
void HttpClient::SetOffline(bool offline) { m_impl->offline = offline; }
// The browser answers between frames, never inside one: there is nothing to wait for here.
void HttpClient::SetSettleTime(std::chrono::milliseconds) {}

// Makes all the new answers available again; the flags must keep the same length as the list,
// since TakeAnswer indexes both.
void HttpClient::SetReplay(std::vector<Answer> answers) {
    m_impl->answers = std::move(answers);
    m_impl->answerUsed.assign(m_impl->answers.size(), false);
}

// The browser trusts what it trusts: no authorities of our own.
void HttpClient::SetCaFile(const std::string&) {}

void HttpClient::SetTransferLimits(const TransferLimits& limits) { m_impl->rules.limits = limits; }

std::string FileUrl(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    const std::string text = (error ? fs::path(path) : absolute).lexically_normal().string();
    std::string url = "file://";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += c;
        } else {
            url += '%';
            url += HEX[byte >> 4];
            url += HEX[byte & 0x0F];
        }
    }
    return url;
}

// Returns the first problem found as a phrase, or an empty string when the address will do.
std::string BaseAddressProblem(const std::string& url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return "holds a space or a control character";
    }
    const std::string scheme = Scheme(url);
    const std::size_t colon = url.find(':');
    // Without a colon the scheme is empty, so the test ends before compare is reached; compare
    // would throw on a position past the end.
    if ((scheme != "http" && scheme != "https" && scheme != "file") ||
        url.compare(colon, 3, "://") != 0)
        return "not an http://, https:// or file:// address";
    if (url.find_first_of("?#") != std::string::npos)
        return "holds a query or a fragment, which the documents' names would land in";
    const std::string rest = url.substr(colon + 3);
    const std::string host = Lower(rest.substr(0, rest.find('/')));
    if (scheme == "file") {
        if (!host.empty() && host != "localhost")
            return "a file address names a folder on this machine: file:///path/";
    } else if (host.empty()) {
        return "names no host";
    }
    return {};
}

// Finishes the request immediately, without waiting for Poll, whether it was waiting for a
// recorded answer or for a transfer. A request found in neither place has already finished, and
// nothing happens. `finished` keeps the request alive after the lists let go of it.
void HttpClient::Abort(HttpRequest& request) {
    auto& replaying = m_impl->replaying;
    const auto held = std::find_if(replaying.begin(), replaying.end(),
                                   [&](const auto& r) { return r.first.get() == &request; });
    std::shared_ptr<HttpRequest> finished;
    if (held != replaying.end()) {
        finished = std::move(held->first);
        replaying.erase(held);
    } else {
        auto found = m_impl->running.find(&request);
        if (found == m_impl->running.end()) return;
        finished = found->second->request;
        Drop(m_impl->running, &request);
    }
    finished->Finish(0, {}, std::string(ABORTED));
    m_impl->Done(*finished, false);
}

}  // namespace fc
