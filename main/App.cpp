#include "main/App.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "content/GameScenes.h"

namespace frostclimb {
namespace {

const char* USAGE =
    "usage: frostclimb [--headless] [--frames N | --until-gameover [K]] [--seed N] [--data-dir DIR]\n"
    "                  [--screen WxH] [--language TAG] [--server URL] [--signed-out] [--no-ads]\n"
    "                  [--input FILE] [--autoplay] [--trace FILE] [--screenshot FRAME:FILE.png]\n"
    "                  [--dump-ui FILE] [--status] [--realtime]\n";

bool ParseLong(const char* s, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || !end || *end || end == s) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    auto fail = [](const std::string& msg) -> std::optional<Options> {
        std::fprintf(stderr, "frostclimb: %s\n%s", msg.c_str(), USAGE);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--frames") {
            const char* v = value("N");
            if (!v || !ParseLong(v, o.frames) || o.frames < 0) return fail("--frames needs a count");
        } else if (a == "--until-gameover") {
            o.untilGameOver = 1;
            long k;
            if (i + 1 < argc && ParseLong(argv[i + 1], k) && k > 0) {
                o.untilGameOver = static_cast<int>(k);
                ++i;
            }
        } else if (a == "--seed") {
            const char* v = value("N");
            long s;
            if (!v || !ParseLong(v, s)) return fail("--seed needs a number");
            o.seed = static_cast<uint64_t>(s);
        } else if (a == "--data-dir") {
            const char* v = value("DIR");
            if (!v) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--screen") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            char x = 0;
            if (!v || std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0 ||
                w > 16384 || h > 16384)
                return fail("--screen needs WxH, each 1..16384");
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--language") {
            const char* v = value("TAG");
            if (!v) return fail("--language needs a tag");
            o.language = v;
        } else if (a == "--server") {
            const char* v = value("URL");
            if (!v) return fail("--server needs a URL");
            o.server = v;
        } else if (a == "--signed-out") {
            o.signedOut = true;
        } else if (a == "--no-ads") {
            o.noAds = true;
        } else if (a == "--input") {
            const char* v = value("FILE");
            if (!v) return fail("--input needs a file");
            o.inputFile = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--trace") {
            const char* v = value("FILE");
            if (!v) return fail("--trace needs a file");
            o.traceFile = v;
        } else if (a == "--screenshot") {
            const char* v = value("FRAME:FILE");
            const char* colon = v ? std::strchr(v, ':') : nullptr;
            long f;
            if (!colon || !ParseLong(std::string(v, colon).c_str(), f) || f < 0 || !colon[1])
                return fail("--screenshot needs FRAME:FILE.png");
            o.screenshots.emplace_back(f, colon + 1);
        } else if (a == "--dump-ui") {
            const char* v = value("FILE");
            if (!v) return fail("--dump-ui needs a file");
            o.dumpUiFile = v;
        } else if (a == "--status") {
            o.status = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            return fail("unknown option " + a);
        }
    }
    return o;
}

int RunApp(const Options& options) {
    fc::Random::Seed(options.seed);
    if (!options.traceFile.empty() && !fc::Trace::Open(options.traceFile)) {
        std::fprintf(stderr, "frostclimb: cannot write trace %s\n", options.traceFile.c_str());
        return 1;
    }
    fc::Engine engine;
    engine.SetSceneActivatedListener([](const std::string& name) { fc::Trace::Emit("scene", {{"name", name}}); });
    RegisterGameScenes(engine);
    engine.LoadSceneNow("Start");

    std::string exitReason = "quit";
    long frame = 0;
    while (true) {
        if (options.frames >= 0 && frame >= options.frames) {
            exitReason = "frames";
            break;
        }
        engine.Step(fc::Time::FIXED_FRAME);
        ++frame;
        if (engine.QuitRequested()) break;
    }
    engine.SendApplicationQuits();

    if (options.status) {
        nlohmann::json s = {{"frames", frame}, {"gameState", "NONE"}, {"playState", "NONE"}, {"score", 0},
                            {"best", 0},       {"gameOvers", 0},      {"exit", exitReason}};
        std::printf("%s\n", s.dump().c_str());
    }
    fc::Trace::Close();
    return 0;
}

}  // namespace frostclimb
