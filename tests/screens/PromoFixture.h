// The play scene's screens as the scene builds them, a started GameManager and a local content
// server: for the more-games list, the banner popup and their image cache.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/PlayScreens.h"
#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiTree.h"
#include "screens/ImageCache.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/TestHttpServer.h"

class PromoFixture : public ServicesFixture {
protected:
    static constexpr int FPS = 60;  // fixed frames a second of game time

    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_TRUE(server.Start());
        m_savedServer = Config::SERVER_ADDRESS;
        Config::SERVER_ADDRESS = server.Url("/");
        // As the host sets them: the cache folders readable, pictures decoded in the frame that
        // asks, so frame counts stay exact.
        fc::HttpClient::Shared().SetFileRoots(ImageCache::FileRoots());
        fc::PictureJobs::SetInline(true);
        StartGameManager();
        canvas = engine.CreateObject("PlayUI");
        canvas->AddComponent<fc::Canvas>();
        screens = BuildPlayScreens(*canvas);
        Frames(1);  // the popups hide themselves before their first frame
    }
    void TearDown() override {
        fc::Input::Get().BeginFrame();
        Config::SERVER_ADDRESS = m_savedServer;
        fc::HttpClient::Shared().SetFileRoots({});
        fc::PictureJobs::SetInline(false);
        ServicesFixture::TearDown();
    }

    /// Waits in real time (never game time) until no transfer is left running, so that each
    /// frame sees every answer the server has given: frame counts stay exact.
    void WaitTransfers() {
        fc::HttpClient& client = fc::HttpClient::Shared();
        for (int i = 0; i < 200 && (client.Poll(), client.RunningCount() > 0); ++i) client.Wait(50);
        ASSERT_EQ(client.RunningCount(), 0u);
    }
    /// Frames, each after the answers of the server have arrived. Only for routes that answer.
    void AnsweredFrames(int count) {
        for (int i = 0; i < count; ++i) {
            WaitTransfers();
            NetFrames(1);
        }
    }

    /// The back key pressed for one frame, routed as the host does.
    void PressBack() {
        fc::Input& input = fc::Input::Get();
        input.BeginFrame();
        input.InjectBack();
        fc::UiEventSystem::Process(engine, input);
        NetFrames(1);
        input.BeginFrame();
    }

    int RequestsFor(const std::string& path) const {
        int n = 0;
        for (const auto& r : server.Requests())
            if (r.path == path) ++n;
        return n;
    }

    /// A picture of one colour.
    static fc::Picture Plain(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        fc::Picture p;
        p.width = w;
        p.height = h;
        p.rgba.resize(static_cast<size_t>(w * h) * 4, 255);
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            p.rgba[i] = r;
            p.rgba[i + 1] = g;
            p.rgba[i + 2] = b;
        }
        return p;
    }
    static std::string Png(const fc::Picture& p) { return *p.EncodePng(); }
    /// The picture in `bytes`, or an empty one.
    static fc::Picture Decode(const std::string& bytes) {
        return fc::Picture::Decode(bytes).value_or(fc::Picture{});
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    /// The file names in `folder`, sorted; none when it does not exist.
    static std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    /// What an image shows: the pixels of its sprite's texture, and that texture's name.
    static const fc::Picture* Shown(const fc::Image* image) {
        if (!image || !image->Sprite() || !image->Sprite()->Texture()) return nullptr;
        return &image->Sprite()->Texture()->Pixels();
    }

    /// Where an element is drawn, in render pixels; empty when it is not.
    fc::Rect ScreenRect(const fc::GameObject& element) const {
        fc::Rect out;
        fc::UiTree::Walk(engine, [&](const fc::UiNode& node) {
            if (node.object == &element) out = node.screenRect;
        });
        return out;
    }
    /// A full-screen picture of one colour drawn first, under every screen and popup: what a
    /// see-through part of a popup would show.
    fc::Image* AddUnderlay(fc::Color color) {
        fc::GameObject* o = engine.CreateObject("Underlay", canvas);
        auto* rt = o->AddComponent<fc::RectTransform>();
        rt->SetAnchorMin({0.0f, 0.0f});
        rt->SetAnchorMax({1.0f, 1.0f});
        rt->SetSizeDelta({0.0f, 0.0f});
        o->SetSiblingIndex(0);
        auto* image = o->AddComponent<fc::Image>();
        image->SetColor(color);
        image->SetRaycastTarget(false);
        return image;
    }

    std::vector<fc::HostOverlay> Dialogs() const {
        std::vector<fc::HostOverlay> out;
        for (const fc::HostOverlay& o : fc::HostOverlays::Snapshot())
            if (o.kind == "dialog") out.push_back(o);
        return out;
    }

    fc::test::TestHttpServer server;
    fc::GameObject* canvas = nullptr;
    PlayScreens screens;

private:
    std::string m_savedServer;
};
