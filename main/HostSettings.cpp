#include "main/HostSettings.h"

#include <csignal>
#include <string>
#include <utility>

#include "gameplay/Config.h"
#include "main/InputRecorder.h"
#include "main/Options.h"
#include "main/RunChecks.h"
#include "platform/audio/Audio.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/host/PhoneHost.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PictureJobs.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/BoardLeaderboard.h"
#include "platform/sdk/GameServices.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "platform/storage/Files.h"
#include "screens/ImageCache.h"

namespace frostclimb {
namespace {

// How long a headless frame waits for a transfer it sees start (once per transfer).
constexpr std::chrono::milliseconds HEADLESS_SETTLE{1000};

constexpr int TERMINATING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t s_terminate = 0;
extern "C" void OnTerminate(int) { s_terminate = 1; }

fc::HttpClient& Http() { return fc::HttpClient::Shared(); }

void SetServerAddress(const std::string& server) {
    Config::SERVER_ADDRESS = ContentServerAddress(server);
}

void TraceDownload(const std::string& method, const std::string& url, const std::string& result) {
    fc::Trace::Emit("http", {{"method", method}, {"url", url}, {"result", result}});
}

// Reporting to a shared board is the player's choice; a signed-out player reports nothing.
// The record is kept in memory from here on: a ranked play's report carries it.
std::shared_ptr<fc::BoardLeaderboard> StartBoard(const Options& options, InputRecorder& recorder) {
    if (options.board.empty() || options.signedOut) return nullptr;
    fc::CreateDirectory(fc::DataDir());
    const std::string store = fc::DataDir() + "/prefs.sqlite3";
    auto board = std::make_shared<fc::BoardLeaderboard>(
        options.board, store, Config::LEADERBOARD_STRING, fc::GameServices::LOCAL_PLAYER_ID,
        std::make_shared<fc::LocalLeaderboard>(store, fc::GameServices::LOCAL_PLAYER_ID,
                                               fc::GameServices::LOCAL_PLAYER_NAME));
    fc::GameServices::SetLeaderboard(board);
    fc::BoardLeaderboard::SetActive(board);
    recorder.KeepInMemory();
    board->Start();
    return board;
}

}  // namespace

HostSettings::HostSettings(const Options& options, const RunPlan& plan, InputRecorder& recorder) {
    struct Setting {
        std::function<void()> make;
        std::function<void()> undo;  // null: holds for the rest of the process
    };
    // The order of undoing matters, this list's reversed: the board lets go of the game
    // services first; the download client ends its transfers before its hooks go; cache files
    // being written are finished, never left half done, before the audio device closes.
    const Setting settings[] = {
        {[&] {
             if (!options.dataDir.empty()) fc::SetDataDir(options.dataDir);
         },
         nullptr},
        {[&] { fc::Screen::SetHostScreen(plan.screenWidth, plan.screenHeight); }, nullptr},
        {[&] {
             if (!options.language.empty()) fc::PhoneHost::SetLanguage(options.language);
         },
         nullptr},
        {[&] { fc::PhoneHost::SetLaunchesDesktop(!options.headless); }, nullptr},
        {[&] { SetServerAddress(plan.server); }, nullptr},
        {[&] { fc::Audio::Init(options.headless); }, fc::Audio::Shutdown},
        {[&] { fc::PictureJobs::SetInline(options.headless); }, fc::PictureJobs::Finish},
        {[&] { fc::GameServices::SetSignInAllowed(!options.signedOut); }, nullptr},
        {[&] { fc::Ads::SetNoAds(options.noAds); }, nullptr},
        // A hang-up or an interrupt ends the run as SIGTERM does: the status line, the record's
        // quit, no wait for the board. Set before the display opens, which then keeps them.
        {[] {
             s_terminate = 0;
             for (int sig : TERMINATING_SIGNALS) std::signal(sig, OnTerminate);
         },
         [] {
             for (int sig : TERMINATING_SIGNALS) std::signal(sig, SIG_DFL);
         }},
        {[&] { Http().SetReplay(plan.script.downloads); }, [] { Http().SetReplay({}); }},
        {[&] { Http().SetOffline(options.offline); }, [] { Http().SetOffline(false); }},
        // Headless frames outrun any network: a quick answer lands in the next frame, as in a
        // window, so that the same run gives the same frames whatever the server's speed.
        {[&] {
             Http().SetSettleTime(options.headless ? HEADLESS_SETTLE
                                                   : std::chrono::milliseconds(0));
         },
         [] { Http().SetSettleTime(std::chrono::milliseconds(0)); }},
        // Set in every run: the recorder may start keeping lines later in this list (the board).
        {[&] {
             Http().SetFinishHook([&recorder](const fc::HttpRequest& request, bool atStart) {
                 if (recorder.IsOpen()) recorder.Download(request, atStart, Http().Frame());
             });
         },
         [] { Http().SetFinishHook(nullptr); }},
        // Downloads read local files only from the content folder and the image caches, and
        // are traced; at the end, the transfers still running are ended.
        {[] {
             Http().SetFileRoots(ImageCache::FileRoots());
             Http().SetTraceHook(TraceDownload);
         },
         [] { Http().Shutdown(); }},
        {[&] { m_board = StartBoard(options, recorder); },
         [this] {
             if (!m_board) return;
             fc::BoardLeaderboard::SetActive(nullptr);
             fc::GameServices::SetLeaderboard(nullptr);
         }},
    };
    for (const Setting& setting : settings) {
        setting.make();
        if (setting.undo) m_undo.push_back(setting.undo);
    }
}

HostSettings::~HostSettings() {
    for (auto undo = m_undo.rbegin(); undo != m_undo.rend(); ++undo) (*undo)();
}

bool HostSettings::TerminateAsked() { return s_terminate != 0; }

std::string ContentServerAddress(const std::string& server) {
    if (server.empty()) return Config::SERVER_ADDRESS;
    return server.back() == '/' ? server : server + '/';
}

}  // namespace frostclimb
