/*
 * Plays the phone's system services for the game: identity, language, permissions and the opening
 * of addresses. The settings and records are file-wide and guarded by one mutex, which is released
 * before anything is traced, posted or launched. OpenURL checks an address, records it and, when
 * desktop launching is on, passes it through DesktopAddress to LaunchOpener; OpenerDone later
 * writes the outcome into that record. Language runs the set tag, or the desktop's locale, through
 * LanguageFromTag. Reset puts the guarded state back to its starting values.
 */
#include "platform/host/PhoneHost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "BuildSettings.h"
#include "platform/core/Trace.h"
#include "platform/sdk/SdkPump.h"

namespace fc {
namespace {

// On reaching this size the older half goes at once, so the shifting of entries is paid once in
// thousands of calls: at 10000 entries the oldest 5000 leave and the new one makes 5001.
constexpr size_t MAX_RECORDED = 10000;

// Not recursive: a function that holds it must not call another one that locks it, such as
// OpenerDone or ApplicationIdentifier, or the thread blocks on itself.
std::mutex s_mutex;
std::string s_applicationId = BuildSettings::APPLICATION_ID;
std::string s_languageTag;  // empty: the desktop's locale
// Off until SetLaunchesDesktop turns it on; until then OpenURL judges and records addresses
// without starting anything.
bool s_launchesDesktop = false;
bool s_permissionsGranted = true;
std::vector<OpenedURL> s_opened;
DesktopOpens s_desktopOpens;

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-ASCII text can be where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct LanguageCode {
    const char* code;
    SystemLanguage language;
};

// ISO 639-1 codes, with the older codes some desktops still report (iw, in).
constexpr LanguageCode LANGUAGE_CODES[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},       {"cs", SystemLanguage::Czech},
    {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},       {"fi", SystemLanguage::Finnish},
    {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},
    {"iw", SystemLanguage::Hebrew},        {"hi", SystemLanguage::Hindi},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
};

// Indexed by the enum's value, so the order must be that of SystemLanguage. The two Chinese
// variants therefore stand after Vietnamese and not beside Chinese.
constexpr const char* LANGUAGE_NAMES[] = {"Afrikaans",
                                          "Arabic",
                                          "Basque",
                                          "Belarusian",
                                          "Bulgarian",
                                          "Catalan",
                                          "Chinese",
                                          "Czech",
                                          "Danish",
                                          "Dutch",
                                          "English",
                                          "Estonian",
                                          "Faroese",
                                          "Finnish",
                                          "French",
                                          "German",
                                          "Greek",
                                          "Hebrew",
                                          "Hindi",
                                          "Hungarian",
                                          "Icelandic",
                                          "Indonesian",
                                          "Italian",
                                          "Japanese",
                                          "Korean",
                                          "Latvian",
                                          "Lithuanian",
                                          "Norwegian",
                                          "Polish",
                                          "Portuguese",
                                          "Romanian",
                                          "Russian",
                                          "SerboCroatian",
                                          "Slovak",
                                          "Slovenian",
                                          "Spanish",
                                          "Swedish",
                                          "Thai",
                                          "Turkish",
                                          "Ukrainian",
                                          "Vietnamese",
                                          "ChineseSimplified",
                                          "ChineseTraditional",
                                          "Unknown"};
// Checks the count only, and relies on Unknown being the last enumerator; two names in each
// other's place would pass.
static_assert(std::size(LANGUAGE_NAMES) == static_cast<size_t>(SystemLanguage::Unknown) + 1);

// Expects both parts in lower case, as LanguageFromTag supplies them; either may be empty.
// "zh-Hans-TW" is simplified, since the script is tested before the region, while plain "zh" stays
// the generic Chinese value.
SystemLanguage ChineseVariant(const std::string& script, const std::string& region) {
    // The script says it outright; the region is only the usual script of that place.
    if (script == "hant") return SystemLanguage::ChineseTraditional;
    if (script == "hans") return SystemLanguage::ChineseSimplified;
    if (region == "tw" || region == "hk" || region == "mo")
        return SystemLanguage::ChineseTraditional;
    if (region == "cn" || region == "sg" || region == "my")
        return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
}

// Takes only the first preferred locale, as "ko-KR" or just "ko" when no country is given. An
// empty result means SDL knows none, and LanguageFromTag turns that into Unknown.
std::string DesktopLanguageTag() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return {};
    std::string tag;
    if (locales[0].language) {
        tag = locales[0].language;
        if (locales[0].country) tag += std::string("-") + locales[0].country;
    }
    // The strings belong to the list SDL allocated, so they are copied into `tag` before it is
    // freed.
    SDL_free(locales);
    return tag;
}

bool HasControlCharacter(const std::string& s) {
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative, which would put them
    // below 0x20 and count them as control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

// The answer is the same on a desktop and in the browser, so code that asks for the platform takes
// its Android path.
RuntimePlatform PhoneHost::Platform() { return RuntimePlatform::Android; }

std::string PhoneHost::ApplicationIdentifier() {
    std::lock_guard lock(s_mutex);
    return s_applicationId;
}

void PhoneHost::SetApplicationIdentifier(const std::string& identifier) {
    std::lock_guard lock(s_mutex);
    s_applicationId = identifier;
}

// The tag is copied under the lock and worked on after it, so SDL's locale query never holds up
// other threads. A set tag that is not recognised gives Unknown; it does not fall back to the
// desktop's locale.
SystemLanguage PhoneHost::Language() {
    std::string tag;
    {
        std::lock_guard lock(s_mutex);
        tag = s_languageTag;
    }
    return LanguageFromTag(tag.empty() ? DesktopLanguageTag() : tag);
}

// Stored as given and parsed at each Language call; an empty tag returns to the desktop's locale.
void PhoneHost::SetLanguage(const std::string& tag) {
    std::lock_guard lock(s_mutex);
    s_languageTag = tag;
}

// Splits the lower-cased tag at '-' or '_' and looks the first part up in LANGUAGE_CODES.
// "zh-Hant-HK" becomes "zh", "hant", "hk" and gives traditional Chinese.
SystemLanguage PhoneHost::LanguageFromTag(const std::string& tag) {
    // POSIX locales carry an encoding and a modifier: "zh_TW.UTF-8@radical".
    std::string text = Lower(tag.substr(0, tag.find_first_of(".@")));
    // The POSIX default locale names no language; "C.UTF-8" has already been cut to "c" here.
    if (text == "c" || text == "posix") return SystemLanguage::English;
    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` lets an empty text yield one empty part, which the test after the loop turns into
    // Unknown.
    while (start <= text.size()) {
        const size_t end = text.find_first_of("-_", start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (parts.empty() || parts[0].empty()) return SystemLanguage::Unknown;
    std::string script, region;
    // Later parts are told apart by length alone: four characters make a script, two or three a
    // region, and the first of each kind counts. Only Chinese uses them.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4 && script.empty())
            script = parts[i];
        else if ((parts[i].size() == 2 || parts[i].size() == 3) && region.empty())
            region = parts[i];
    }
    for (const LanguageCode& entry : LANGUAGE_CODES) {
        if (parts[0] != entry.code) continue;
        if (entry.language == SystemLanguage::Chinese) return ChineseVariant(script, region);
        return entry.language;
    }
    return SystemLanguage::Unknown;
}

const char* PhoneHost::LanguageName(SystemLanguage language) {
    const auto index = static_cast<size_t>(language);
    return index < std::size(LANGUAGE_NAMES) ? LANGUAGE_NAMES[index] : "Unknown";
}

// Judges the scheme and the characters, not whether the rest is well formed. "HTTP:x" passes
// because case is ignored; "http:" fails because nothing follows the colon.
bool PhoneHost::IsOpenableURL(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon + 1 >= url.size()) return false;
    if (HasControlCharacter(url)) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "market";
}

// Rewrites a store address of the "details" form into the store's web page, since a desktop
// usually has no handler for the market scheme. Any other address, or one without a non-empty "id"
// field, comes back unchanged.
std::string PhoneHost::DesktopAddress(const std::string& url) {
    static const std::string STORE_PAGE = "https://play.google.com/store/apps/details?id=";
    static const std::string DETAILS = "market://details?";
    if (url.size() <= DETAILS.size() || Lower(url.substr(0, DETAILS.size())) != DETAILS) return url;
    std::string query = url.substr(DETAILS.size());
    // A fragment is no part of the query; without '#', find gives npos and substr keeps
    // everything.
    query = query.substr(0, query.find('#'));
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // For the last field `end` is the query's length, so `start` moves one past it and ends the
    // loop. The first field "id=" with something after it decides; a bare "id=" is passed over.
    for (size_t start = 0; start <= query.size();) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string field = query.substr(start, end - start);
        start = end + 1;
        if (field.rfind("id=", 0) != 0 || field.size() == 3) continue;
        // Decoded first, so an identifier that came encoded is not encoded twice.
        std::string id;
        for (size_t i = 3; i < field.size(); ++i) {
            // A '%' without two hexadecimal digits after it is kept as an ordinary character, and
            // the encoding below turns it into "%25".
            if (field[i] == '%' && i + 2 < field.size() && hex(field[i + 1]) >= 0 &&
                hex(field[i + 2]) >= 0) {
                id += static_cast<char>(hex(field[i + 1]) * 16 + hex(field[i + 2]));
                i += 2;
            } else {
                id += field[i];
            }
        }
        static const char HEX[] = "0123456789ABCDEF";
        std::string page = STORE_PAGE;
        for (const char c : id) {
            // Unsigned, so that a byte such as 0xE9 shifts to 14 and gives "%E9"; a negative char
            // would index before the table.
            const auto byte = static_cast<unsigned char>(c);
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '~';
            if (plain) {
                page += c;
            } else {
                page += '%';
                page += HEX[byte >> 4];
                page += HEX[byte & 0x0F];
            }
        }
        return page;
    }
    return url;
}

namespace {

// The outcome of the opener for `url`: kept, and when nothing could open it, said once.
void OpenerDone(const std::string& url, const std::string& failure) {
    {
        std::lock_guard lock(s_mutex);
        // Searched from the newest, because the same address may have been opened before; an empty
        // outcome marks a launch still waiting for its result. If the record has been trimmed or
        // cleared meanwhile, nothing matches and only the failure count below changes.
        for (auto it = s_opened.rbegin(); it != s_opened.rend(); ++it)
            if (it->launched && it->url == url && it->outcome.empty()) {
                it->outcome = failure.empty() ? "opened" : failure;
                break;
            }
        if (!failure.empty()) ++s_desktopOpens.failed;
    }
    if (failure.empty()) return;
    std::fprintf(stderr, "frostclimb: nothing could open %s (%s)\n", url.c_str(), failure.c_str());
    // Handed to the pump because this function may be running on the thread that waits for
    // xdg-open; the texts are captured by value as the caller's strings may be gone by then.
    SdkPump::Post([url, failure] {
        Trace::Emit("openURLFailed", {{"url", url}, {"reason", failure}});
    });
}

#ifdef __EMSCRIPTEN__
// In the browser the page opens a new tab. The player's touch of a moment ago lets it; a
// blocked pop-up is the browser's to report.
void LaunchOpener(const std::string& url, const std::string& address) {
    // The call waits for the main thread, so the pointer to the address stays valid throughout.
    // With "noopener" window.open returns null even on success, so there is no result to test and
    // the launch is recorded as opened.
    MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, address.c_str());
    OpenerDone(url, "");
}
#else
// xdg-open runs apart from the game: its output (a browser's warnings) is not the game's, and
// a browser may stay in its foreground, so its exit is awaited on a thread of its own.
void LaunchOpener(const std::string& url, const std::string& address) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    // The address is one argument of its own and no shell is involved, so characters such as '&'
    // reach xdg-open as they are. `program` is a plain std::string because argv wants writable
    // characters.
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself and does not report through errno. Failure to
    // start is settled at once; later trouble shows only in the exit status.
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        OpenerDone(url, error == ENOENT ? "no xdg-open on PATH"
                                        : std::string("xdg-open: ") + std::strerror(error));
        return;
    }
    // Captures copies, since LaunchOpener returns while this thread still waits. Waiting also
    // collects the finished child, which would otherwise remain as a zombie.
    std::thread([pid, url] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR only means waiting
        // again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::string failure;
        // Status 127 is how a shell, or a spawn whose exec failed late, reports a command it could
        // not run, so it gets its own wording ahead of the general case.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            failure = "xdg-open could not run";
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            failure = "xdg-open exited with " + std::to_string(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            failure = "xdg-open was killed by signal " + std::to_string(WTERMSIG(status));
        OpenerDone(url, failure);
    }).detach();
}
#endif

}  // namespace

// Returns whether the address was accepted, not whether it opened: the result is true with
// launching off too, and a failure of the opener arrives later through OpenerDone.
bool PhoneHost::OpenURL(const std::string& url) {
    const bool accepted = IsOpenableURL(url);
    bool launch = false;
    {
        std::lock_guard lock(s_mutex);
        if (s_opened.size() >= MAX_RECORDED)
            s_opened.erase(s_opened.begin(), s_opened.begin() + MAX_RECORDED / 2);
        launch = accepted && s_launchesDesktop;
        // Recorded before the launch, with an empty outcome, because OpenerDone may run before
        // LaunchOpener returns and must find the entry. Refused addresses are recorded as well.
        s_opened.push_back({url, accepted, launch, {}});
        // Counts launches begun and is not lowered when one ends; failures have their own counter.
        if (launch) ++s_desktopOpens.opening;
    }
    Trace::Emit("openURL", {{"url", url}, {"accepted", accepted}, {"opening", launch}});
    if (!accepted) {
        std::string shown = url;
        // Control characters are shown as '?' so that a line break or escape sequence in the
        // refused address cannot disturb the terminal.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        std::fprintf(
            stderr,
            "frostclimb: refused to open \"%s\": only http, https and market addresses open\n",
            shown.c_str());
        return false;
    }
    // Called with the lock released, since LaunchOpener can reach OpenerDone on this same thread.
    // The original address goes along as the key to the record; the opener gets the rewritten one.
    if (launch) LaunchOpener(url, DesktopAddress(url));
    return true;
}

DesktopOpens PhoneHost::DesktopOpenCounts() {
    std::lock_guard lock(s_mutex);
    return s_desktopOpens;
}

void PhoneHost::SetLaunchesDesktop(bool launches) {
    std::lock_guard lock(s_mutex);
    s_launchesDesktop = launches;
}

std::vector<OpenedURL> PhoneHost::OpenedURLs() {
    std::lock_guard lock(s_mutex);
    return s_opened;
}

// Drops the records only; the counts of DesktopOpenCounts stay until Reset.
void PhoneHost::ClearOpenedURLs() {
    std::lock_guard lock(s_mutex);
    s_opened.clear();
}

// One switch answers for every permission, whatever its name.
bool PhoneHost::HasUserAuthorizedPermission(const std::string& /*permission*/) {
    std::lock_guard lock(s_mutex);
    return s_permissionsGranted;
}

void PhoneHost::RequestUserPermission(const std::string& /*permission*/, std::function<void()> granted,
                                      std::function<void()> denied) {
    bool answer;
    {
        std::lock_guard lock(s_mutex);
        // The answer is fixed at the time of the request, so a SetPermissionsGranted call before
        // the callback runs does not alter it.
        answer = s_permissionsGranted;
    }
    // A real platform answers after its own dialog, never inside the request.
    SdkPump::Post([answer, granted = std::move(granted), denied = std::move(denied)] {
        const std::function<void()>& chosen = answer ? granted : denied;
        // Either callback may be empty; the answer is then dropped.
        if (chosen) chosen();
    });
}

void PhoneHost::SetPermissionsGranted(bool granted) {
    std::lock_guard lock(s_mutex);
    s_permissionsGranted = granted;
}

// Built on the first call with a fixed argument and shared by all callers. Reset does not rebuild
// it, so its position carries on.
RandomStream& PhoneHost::Random() {
    static RandomStream s_random(1);
    return s_random;
}

// Everything changes under one lock, so no other thread sees a mix of old and new settings.
void PhoneHost::Reset() {
    std::lock_guard lock(s_mutex);
    s_applicationId = BuildSettings::APPLICATION_ID;
    s_languageTag.clear();
    s_launchesDesktop = false;
    s_permissionsGranted = true;
    s_opened.clear();
    s_desktopOpens = {};
}

}  // namespace fc
