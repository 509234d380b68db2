// The phone platform as the game sees it: identity, application identifier, system language,
// opening addresses, runtime permissions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace fc {

/// Which platform the game runs on. The host always reports `Android`.
enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer };

/// The system language values the platform reports.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown
};

/// One call of `PhoneHost::OpenURL`, kept for tests.
struct OpenedURL {
    std::string url;
    bool accepted = false;  ///< false: refused (scheme not http, https or market)
    bool launched = false;  ///< handed to the desktop's opener (a windowed run)
    /// For a launched address: empty while the opener runs, "opened" once it exited 0, else
    /// why nothing could open it.
    std::string outcome;
};

/// The addresses a run handed to the desktop, for its --status line.
struct DesktopOpens {
    int opening = 0;  ///< handed to the opener
    int failed = 0;   ///< of those, the ones nothing could open
};

/// The phone platform stand-in. Settings are made by main before the first frame (or by a
/// test); the queries may be called from any thread.
class PhoneHost final {
public:
    /// The storage permission the game asks for.
    static constexpr const char* WRITE_EXTERNAL_STORAGE =
        "android.permission.WRITE_EXTERNAL_STORAGE";

    /// Always `RuntimePlatform::Android`: the game was written for that platform.
    static RuntimePlatform Platform();

    /// The application's own identifier; `BuildSettings::APPLICATION_ID` until set.
    static std::string ApplicationIdentifier();
    static void SetApplicationIdentifier(const std::string& identifier);

    /// The system language: from the tag given to `SetLanguage`, else from the desktop's
    /// preferred locale, asked afresh on every call (so a change shows at once).
    static SystemLanguage Language();
    /// A language tag ("ko", "zh-TW", "zh_Hant_HK", "pt-BR", "ja_JP.UTF-8"); empty returns to
    /// the desktop locale.
    static void SetLanguage(const std::string& tag);
    /// The value for a tag. Chinese is told apart by script first (Hant, Hans), then by
    /// region (TW, HK, MO traditional; CN, SG, MY simplified); "zh" alone is `Chinese`. An
    /// empty or unrecognised tag is `Unknown`; "C" and "POSIX" are `English`.
    static SystemLanguage LanguageFromTag(const std::string& tag);
    /// The value's name, as in the enumeration ("ChineseTraditional").
    static const char* LanguageName(SystemLanguage language);

    /// Opens an address in the browser or the store application. Only the schemes http, https
    /// and market (any case) with something after the colon, and without control characters,
    /// are accepted; anything else is refused with one line on stderr and returns false.
    /// Every call is recorded and traced (`openURL`: url, accepted, opening). An accepted address
    /// goes to the desktop only when `SetLaunchesDesktop(true)` was called (a windowed run);
    /// headless runs and tests only record it. The desktop's opener is `xdg-open` from PATH,
    /// its own output sent to /dev/null, its exit awaited on a thread of its own: when it is
    /// missing or fails, one line on stderr says that nothing could open the address, and
    /// `openURLFailed` (url, reason) is traced on the frame loop.
    static bool OpenURL(const std::string& url);
    /// How many addresses went to the desktop since the start, and how many of them failed.
    static DesktopOpens DesktopOpenCounts();
    /// The address the desktop is given for an accepted `url`: a store address
    /// "market://details?id=ID" becomes the store's web page for ID
    /// ("https://play.google.com/store/apps/details?id=" and ID, percent-encoded); everything
    /// else (other store addresses included) is handed on as it is. Traces and `OpenedURLs` keep
    /// the address as given.
    static std::string DesktopAddress(const std::string& url);
    /// True when `url` would be accepted by `OpenURL`.
    static bool IsOpenableURL(const std::string& url);
    static void SetLaunchesDesktop(bool launches);
    /// Every `OpenURL` call since the last `ClearOpenedURLs` (the most recent 10000 at most),
    /// oldest first.
    static std::vector<OpenedURL> OpenedURLs();
    static void ClearOpenedURLs();

    /// Whether the application holds `permission`. True unless `SetPermissionsGranted(false)`.
    static bool HasUserAuthorizedPermission(const std::string& permission);
    /// Asks the user for `permission`. The answer comes on the frame loop (through
    /// `SdkPump::Update`), never within this call: `granted` when permissions are granted,
    /// else `denied`. Either may be empty.
    static void RequestUserPermission(const std::string& permission, std::function<void()> granted,
                                      std::function<void()> denied);
    /// What the user answers to permission requests (tests of the refused path).
    static void SetPermissionsGranted(bool granted);

    /// The platform's own random generator, apart from the engine's shared one: what the
    /// phone chooses (which banner shows) never moves the level's draws. Frame loop only.
    static RandomStream& Random();

    /// Back to the defaults: the built-in identifier, the desktop language, no launching,
    /// permissions granted, nothing recorded.
    static void Reset();
};

}  // namespace fc
