// frostclimb-assetgen OUTDIR [FILTER]: makes every picture, sound and music file of the game
// from code into OUTDIR/pictures, OUTDIR/sounds and OUTDIR/music. The same program always
// writes the same bytes. FILTER limits the run to files whose names contain it.
// frostclimb-assetgen --server OUTDIR BASEURL: writes the demo content server instead.
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "tools/assetgen/Assets.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: frostclimb-assetgen OUTDIR [FILTER]\n");
        return 2;
    }
    if (std::string(argv[1]) == "--server") {
        if (argc != 4) {
            std::fprintf(stderr, "usage: frostclimb-assetgen --server OUTDIR BASEURL\n");
            return 2;
        }
        if (TTF_Init() != 0) return 1;
        const std::vector<std::string> errors = assetgen::MakeServer(argv[2], argv[3]);
        TTF_Quit();
        for (const std::string& e : errors) std::fprintf(stderr, "frostclimb-assetgen: %s\n", e.c_str());
        return errors.empty() ? 0 : 1;
    }
    const std::string out = argv[1];
    const std::string filter = argc > 2 ? argv[2] : "";
    std::error_code ec;
    for (const char* sub : {"pictures", "sounds", "music"}) {
        std::filesystem::create_directories(out + "/" + sub, ec);
        if (ec) {
            std::fprintf(stderr, "frostclimb-assetgen: cannot create %s/%s: %s\n", out.c_str(), sub,
                         ec.message().c_str());
            return 1;
        }
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "frostclimb-assetgen: font library: %s\n", TTF_GetError());
        return 1;
    }
    // Sound is made beside the pictures; each writes its own files only.
    auto audio = std::async(std::launch::async, [&] {
        std::vector<std::string> e = assetgen::MakeMusic(out + "/music", filter);
        for (auto& s : assetgen::MakeSounds(out + "/sounds", filter)) e.push_back(s);
        return e;
    });
    std::vector<std::string> errors = assetgen::MakePictures(out + "/pictures", filter);
    for (auto& e : audio.get()) errors.push_back(e);
    TTF_Quit();
    for (const std::string& e : errors)
        std::fprintf(stderr, "frostclimb-assetgen: %s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}
