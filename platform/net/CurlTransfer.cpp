/*
 * Configures one curl easy handle and gathers what its callbacks learn. SetUp comes first;
 * AddHeader, SetPostBody and StopWhen then add to the same handle, and the owner runs it alone or
 * in a multi handle. Meanwhile WriteBody fills body, BeforeRequest watches the scheme of each hop
 * and CheckCutOff reads the stop flag. What they note down outlives the run, so that the owner can
 * tell afterwards why curl gave up.
 */
#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <cctype>

namespace fc {
namespace {

constexpr const char* REDIRECT_PROTOCOLS = "http,https";
constexpr const char* DOWNGRADED = "redirect from https to http refused";
constexpr const char* USER_AGENT = "Frostclimb/1.0";

const CurlLib& Lib() { return *CurlLib::Get(); }

// Any return other than length makes curl fail the transfer. With maxBodyBytes 100 and 90 bytes
// held, a block of 10 still fits, while one of 20 is refused whole and body stays at 90.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<CurlTransfer*>(user);
    const std::size_t length = size * count;
    // The size option only sees a declared length; a close-delimited body is caught here.
    if (transfer->body.size() + length > transfer->maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// Runs before each request is sent, the first and every redirected one: the only place where
// curl shows the hop it is about to make.
int BeforeRequest(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<CurlTransfer*>(user);
    char* url = nullptr;
    Lib().easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url);
    std::string scheme =
        url != nullptr ? std::string(url).substr(0, std::string(url).find(':')) : "";
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "https") {
        // Stays set for the rest of the transfer: http, https, http is refused at the third hop,
        // while http to http passes.
        transfer->sawHttps = true;
    } else if (transfer->sawHttps) {
        transfer->downgraded = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

int CheckCutOff(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const CurlTransfer*>(user)->cutOff->load() ? 1 : 0;
}

}  // namespace

CurlTransfer::CurlTransfer() : easy(Lib().easy_init()) {}

CurlTransfer::~CurlTransfer() {
    // The handle goes first: curl keeps a pointer to the header list, not a copy, so the list must
    // outlive it.
    if (easy != nullptr) {
        Lib().easy_cleanup(easy);
    }
    if (headers != nullptr) {
        Lib().slist_free_all(headers);
    }
}

bool CurlTransfer::SetUp(const std::string& url, const char* protocols,
                         const HttpClient::TransferRules& rules) {
    if (easy == nullptr) {
        return false;
    }
    bool ok = true;
    // The first refused option turns ok false and the later ones are skipped. value reaches the
    // variadic easy_setopt with the type it is given here, so a number has to be a long or a
    // curl_off_t, as the option demands.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && Lib().easy_setopt(easy, option, value) == CURLE_OK;
    };
    maxBodyBytes = rules.maxBodyBytes;
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, REDIRECT_PROTOCOLS);
    // At 0 curl is left not following, and a 3xx answer comes back as the result itself.
    if (rules.maxRedirects > 0) {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, static_cast<long>(rules.maxRedirects));
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (rules.refuseDeclaredLength) {
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(rules.maxBodyBytes));
    }
    set(CURLOPT_CONNECTTIMEOUT_MS, rules.connectTimeoutMilliseconds);
    set(CURLOPT_TIMEOUT_MS, rules.limits.totalMilliseconds);
    set(CURLOPT_LOW_SPEED_LIMIT, rules.limits.lowSpeedBytesPerSecond);
    set(CURLOPT_LOW_SPEED_TIME, rules.limits.lowSpeedSeconds);
    set(CURLOPT_PREREQFUNCTION, BeforeRequest);
    set(CURLOPT_PREREQDATA, this);
    if (!rules.caFile.empty()) {
        set(CURLOPT_CAINFO, rules.caFile.c_str());
    }
    // Signals would reach the game's thread from the resolver's time-outs.
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, USER_AGENT);
    if (rules.offerCompression) {
        set(CURLOPT_ACCEPT_ENCODING, "");
    }
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_WRITEFUNCTION, WriteBody);
    set(CURLOPT_WRITEDATA, this);
    return ok;
}

bool CurlTransfer::AddHeader(const std::string& line) {
    curl_slist* longer = Lib().slist_append(headers, line.c_str());
    if (longer == nullptr) {
        return false;
    }
    // Replaced only once the append has worked; after a failure the old list is still held for the
    // destructor.
    headers = longer;
    return Lib().easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
}

// The size is set before the copy because curl then copies that many bytes; without it the copy
// would end at the first zero byte.
bool CurlTransfer::SetPostBody(const std::string& data) {
    // A body of ours is never large enough to be worth a 100-continue round trip.
    return AddHeader("Expect:") && Lib().easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
           Lib().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(data.size())) == CURLE_OK &&
           Lib().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, data.c_str()) == CURLE_OK;
}

bool CurlTransfer::StopWhen(const std::atomic<bool>* flag) {
    // Set before the callback is installed, since CheckCutOff reads through it unchecked. The flag
    // must outlive the transfer. NOPROGRESS has to be 0, or curl never calls the callback.
    cutOff = flag;
    return Lib().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
           Lib().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckCutOff) == CURLE_OK &&
           Lib().easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
}

long CurlTransfer::Status() const {
    long status = 0;
    Lib().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string CurlTransfer::FailureText(CURLcode result) const {
    if (downgraded) {
        return DOWNGRADED;
    }
    return errorText[0] != '\0' ? std::string(errorText) : std::string(Lib().easy_strerror(result));
}

}  // namespace fc
