#include "main/HostLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "app/GameManager.h"
#include "content/GameScenes.h"
#include "content/GeneratedAssets.h"
#include "gameplay/PlayScene.h"
#include "main/FrameTimes.h"
#include "main/HostSettings.h"
#include "main/InputRecorder.h"
#include "main/InputScript.h"
#include "main/Options.h"
#include "main/PictureWarmup.h"
#include "main/RunChecks.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Display.h"
#include "platform/sdk/BoardLeaderboard.h"
#include "platform/sdk/SdkPump.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/UiDump.h"
#include "platform/ui/UiEventSystem.h"
#include "tools/bot/AutoplayBot.h"

namespace frostclimb {
namespace {

// --until-gameover stops this many frames after the last game over it waits for, so that the
// score submission and the result screen of that play are in the trace.
constexpr long AFTER_GAMEOVER_FRAMES = 120;
// A window's part of decoding ahead per drawn frame (reading files, taking decoded pixels,
// uploads): well inside the 16.7 ms a frame waits anyway.
constexpr std::chrono::microseconds WARMUP_BUDGET{4000};

// A ticket may need the player made first: two requests, each within its time-out.
constexpr std::chrono::milliseconds TICKET_WAIT{2 * fc::BoardLeaderboard::TRANSFER_TIMEOUT_MS};

// Looked up, not made: the host must not create managers.
int GameOvers(const fc::Engine& engine) {
    const GameManager* manager = engine.FindObjectOfType<GameManager>();
    return manager ? manager->GameOverCount() : 0;
}

nlohmann::json StatusLine(fc::Engine& engine, long frames, std::int64_t seed,
                          const std::string& exitReason) {
    GameManager* manager = engine.FindObjectOfType<GameManager>();
    PlayScene* play = engine.FindObjectOfType<PlayScene>();
    int best = 0;
    if (manager)
        best = fc::ParseInt32(manager->GetData(CustomEnum::GameDataKey::BEST_SCORE)).value_or(0);
    return {
        {"frames", frames},
        {"gameState",
         CustomEnum::ToString(manager ? manager->GameState() : CustomEnum::GameState::NONE)},
        {"playState", CustomEnum::ToString(play ? play->PlayState() : CustomEnum::PlayState::NONE)},
        {"score", play ? play->GetScore().GetValue() : 0},
        {"best", best},
        {"gameOvers", GameOvers(engine)},
        {"seed", seed},
        {"exit", exitReason}};
}

std::string ShotText(long frame, const std::string& path) {
    return std::to_string(frame) + ":" + path;
}

}  // namespace

HostLoop::HostLoop(const Options& options, const RunPlan& plan, std::int64_t seed,
                   InputRecorder& recorder, std::shared_ptr<fc::BoardLeaderboard> board)
    : m_options(options),
      m_seed(seed),
      m_recorder(recorder),
      m_board(std::move(board)),
      // A record replays the tickets it holds; a plain script is played live.
      m_plays(plan.tickets, seed, m_board, !plan.script.version),
      m_player(plan.script) {
    m_plays.SetScreen(plan.screenWidth, plan.screenHeight);
    m_plays.SetRecordLines([&recorder] { return recorder.Memory(); });
}

HostLoop::~HostLoop() = default;

bool HostLoop::Open() {
    m_engine.SetSceneActivatedListener([this](const std::string& name) {
        fc::Trace::Emit("scene", {{"name", name}});
        // Each play begins with the play scene, before any of its lines is made.
        if (name != "PlayScene") return;
        const long frame = fc::HttpClient::Shared().Frame();
        m_player.OnPlayScene(frame);
        if (auto t = m_plays.OnPlayScene(frame)) m_recorder.Ticket(*t);
    });
    RegisterGameScenes(m_engine);
    m_display = fc::Display::Create(m_options.headless, fc::Screen::RenderWidth(),
                                    fc::Screen::RenderHeight(), "Frostclimb");
    if (!m_display) {
        std::fprintf(stderr, "frostclimb: no display%s\n",
                     m_options.headless ? ""
                                        : " (DISPLAY unset or unreachable); run with --headless "
                                          "for a run without a window");
        return false;
    }
    // Headless --realtime keeps the drawn frames' own lengths (PaceHeadless); frames that the
    // host paces (the browser's) are never waited for.
    m_display->SetTimerPacing(!m_options.headless && !m_options.pacedByHost);
    m_resolutionRequests = fc::Screen::ResolutionRequests();
    // Headless runs draw a screenshot's frame at most: nothing to smooth.
    if (!m_options.headless) {
        // The first play scene's banner download would load it in that frame.
        fc::HttpClient::LoadLibraryAhead();
        m_warmup.emplace(PictureWarmup::PicturesIn(AssetPath("pictures")),
                         [this](const std::shared_ptr<fc::Texture>& t) { m_display->Preload(t); });
    }
    m_engine.LoadSceneNow("Start");
    if (m_options.displayStep)
        m_lengths.emplace(m_options.displayStep->first, m_options.displayStep->second,
                          static_cast<uint64_t>(m_seed));
    if (m_options.autoplay)
        m_bot =
            m_options.autoplayHuman
                ? std::make_unique<AutoplayBot>(AutoplayBot::Human(static_cast<uint64_t>(m_seed)))
                : std::make_unique<AutoplayBot>();
    m_last = std::chrono::steady_clock::now();
    m_due = m_last;
    return true;
}

int HostLoop::Run() {
    while (Step()) {
    }
    return End();
}

bool HostLoop::Step() {
    if (Stops() || m_engine.QuitRequested()) return false;
    RunDrawnFrame();
    return true;
}

int HostLoop::End() { return Finish(); }

bool HostLoop::Stops() {
    if (m_options.frames >= 0 && m_frame >= m_options.frames) {
        m_exitReason = "frames";
        return true;
    }
    if (m_stopAt >= 0 && m_frame >= m_stopAt) {
        m_exitReason = "gameover";
        return true;
    }
    return false;
}

void HostLoop::RunDrawnFrame() {
    const long next = m_frame + 1;
    const double real = DrawnFrameLength(next);
    const int frames = m_stepper.Frames(real);
    // Only a frame that dropped time is written: the game slowed down there.
    if (m_stepper.Dropped())
        m_recorder.Step(next, std::min(static_cast<float>(real), MAX_DRAWN_FRAME));
    bool drawn = false;
    for (int i = 0; i < frames && !Stops(); ++i) {
        RunLogicFrame();
        drawn = TakeScreenshots();
        if (m_engine.QuitRequested()) break;
    }
    if (!m_options.headless && !drawn) m_display->DrawFrame(m_engine);
    m_display->Present();
    if (m_warmup && !m_warmup->Done()) m_warmup->Step(WARMUP_BUDGET);
    if (m_options.headless && m_options.realtime) PaceHeadless(real);
}

void HostLoop::PaceHeadless(double real) {
    using Clock = std::chrono::steady_clock;
    const auto length =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(real));
    m_due += length;
    const Clock::time_point now = Clock::now();
    if (now < m_due)
        std::this_thread::sleep_until(m_due);
    else if (now - m_due > 2 * length)
        m_due = now;  // a frame that ran late does not make the next ones rush to catch up
}

void HostLoop::RunLogicFrame() {
    const long next = m_frame + 1;  // the frame that BeginFrame begins
    m_engine.BeginFrame(fc::Time::FIXED_FRAME);
    fc::HttpClient::Shared().SetFrame(next);
    ReadInput(next);
    fc::UiEventSystem::Process(m_engine, fc::Input::Get());
    fc::HttpClient::Shared().Poll();

    m_engine.RunFrame();
    fc::SdkPump::Update();
    if (m_board) {
        m_board->Poll();
        // Headless frames outrun a request: no play may begin while its ticket is on its way.
        if (m_options.headless && m_board->TicketComing()) m_board->AwaitTicket(TICKET_WAIT);
    }
    ++m_frame;
    WatchPlayStart();

    if (fc::Screen::ResolutionRequests() != m_resolutionRequests) {
        m_resolutionRequests = fc::Screen::ResolutionRequests();
        m_display->SetRenderResolution(fc::Screen::RenderWidth(), fc::Screen::RenderHeight());
    }
    if (m_options.untilGameOver > 0 && m_stopAt < 0 &&
        GameOvers(m_engine) >= m_options.untilGameOver)
        m_stopAt = m_frame + AFTER_GAMEOVER_FRAMES;
}

void HostLoop::WatchPlayStart() {
    if (!m_plays.AwaitsStart()) return;
    const PlayScene* play = m_engine.FindObjectOfType<PlayScene>();
    if (!play) return;
    const CustomEnum::PlayState state = play->PlayState();
    if (state != CustomEnum::PlayState::NONE && state != CustomEnum::PlayState::HOME)
        m_plays.OnPlayStarted(m_frame);
}

double HostLoop::DrawnFrameLength(long next) {
    double real = FrameStepper::LOGIC_STEP;
    if (!m_options.headless) {
        const auto now = std::chrono::steady_clock::now();
        real = std::chrono::duration<double>(now - m_last).count();
        if (m_frame > 0) m_frameMs.push_back(static_cast<float>(real * 1000.0));
        m_last = now;
        return real;
    }
    if (m_lengths) real = m_lengths->Next();
    // A record's drawn frames replace the run's own where it has them.
    if (const std::optional<float> recorded = m_player.DrawnFrame(next)) real = *recorded;
    return real;
}

void HostLoop::ReadInput(long next) {
    const std::vector<fc::HostOverlay> overlaysBefore =
        m_recorder.IsOpen() ? fc::HostOverlays::Snapshot() : std::vector<fc::HostOverlay>{};
    const fc::Display::Events events = m_display->PollEvents(fc::Input::Get());
    bool quit = events.quit || HostSettings::TerminateAsked();
    for (bool paused : events.pauseChanges) m_engine.SendApplicationPaused(paused);
    if (m_player.Play(m_engine, next, m_recorder)) quit = true;
    if (quit) {
        m_engine.Quit();
        m_recorder.Quit(next);
    }
    if (m_bot) m_bot->Update(m_engine);
    // The one point where the frame's input is recorded: all of it is in, none is used.
    if (m_recorder.IsOpen()) m_recorder.Observe(next, fc::Input::Get(), overlaysBefore);
}

// Headless, nobody sees a frame that is not saved: draw only those, which keeps long bot and
// test runs fast. Drawing changes nothing in the game. A shot is of the logic frame it names,
// also when its drawn frame runs more after it.
bool HostLoop::TakeScreenshots() {
    const auto& shots = m_options.screenshots;
    const bool shotDue = std::any_of(shots.begin(), shots.end(),
                                     [this](const auto& shot) { return shot.first == m_frame; });
    if (!shotDue) return false;
    m_display->DrawFrame(m_engine);
    for (const auto& [shotFrame, path] : shots) {
        if (shotFrame != m_frame) continue;
        errno = 0;
        if (!m_display->SaveScreenshot(path))
            m_exitCode = Failed("--screenshot", ShotText(shotFrame, path),
                                "cannot be written" + Reason(errno));
    }
    return true;
}

int HostLoop::Finish() {
    // Board requests on their way get up to 10 s, unless a signal asks to end; what is left
    // waits in the outbox for the next start.
    if (m_board) {
        m_board->Finish(std::chrono::seconds(10), HostSettings::TerminateAsked);
        m_board->Poll();
    }
    // Read before the quit hooks: the manager drops its saved data when the application quits.
    nlohmann::json status = StatusLine(m_engine, m_frame, m_seed, m_exitReason);
    if (!m_options.headless) {
        // How evenly the window kept its pace.
        const FrameTimes t = FrameTimes::Of(std::move(m_frameMs));
        status["frameMs"] = {{"median", t.median}, {"p99", t.p99}, {"max", t.max}};
        // Pages handed to the desktop's opener, and those nothing could open.
        const fc::DesktopOpens opens = fc::PhoneHost::DesktopOpenCounts();
        status["urls"] = {{"opening", opens.opening}, {"failed", opens.failed}};
    }
    for (const auto& [shotFrame, path] : m_options.screenshots)
        if (shotFrame > m_frame)
            m_exitCode = Failed("--screenshot", ShotText(shotFrame, path),
                                "not taken: the run ended at frame " + std::to_string(m_frame));
    m_recorder.Finish(m_frame);
    m_engine.SendApplicationQuits();
    WriteEndOutputs(status);
    fc::SdkPump::Shutdown();
    fc::HostOverlays::Clear();
    return m_exitCode;
}

void HostLoop::WriteEndOutputs(const nlohmann::json& status) {
    if (!m_options.dumpUiFile.empty()) {
        std::string text = fc::DumpUi(m_engine).dump(2);
        errno = 0;
        if (!fc::WriteFileAtomic(m_options.dumpUiFile, text + "\n"))
            m_exitCode =
                Failed("--dump-ui", m_options.dumpUiFile, "cannot be written" + Reason(errno));
    }
    if (m_options.status) {
        std::printf("%s\n", status.dump().c_str());
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            m_exitCode = Failed("--status", "standard output", "cannot be written" + Reason(errno));
    }
}

}  // namespace frostclimb
