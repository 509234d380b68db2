// The start scene's manager, fader and players (AppFrameFixture) with a "PlayScene" to reload
// and helpers to build screens as the play scene does.
#pragma once

#include <string>
#include <vector>

#include "platform/render/AnimationCurve.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/PopupCurve.h"
#include "tests/app/AppFrameFixture.h"

class ScreenFixture : public AppFrameFixture {
public:
    static constexpr int MOTION_FRAMES = 18;  // a popup motion: 0.3 s of 1/60 s frames

    void SetUp() override {
        AppFrameFixture::SetUp();
        engine.RegisterScene("PlayScene", [this](fc::Scene& s) {
            ++builds["PlayScene"];
            s.CreateObject("PlayRoot");
        });
    }

    /// The sounds and tracks started since the last call, in order, as "sound:NAME" or
    /// "bgm:NAME", with " loop" when looped.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (const auto& e : events) {
            const std::string kind = e["event"];
            if (kind != "sound" && kind != "bgm") continue;
            out.push_back(kind + ":" + e["name"].get<std::string>() +
                          (e["loop"].get<bool>() ? " loop" : ""));
        }
        events.clear();
        return out;
    }

    /// A popup's moving panel under `popup`, hidden at creation, with curves from 0 to 1.
    /// Wired before it is first active, as a scene load does.
    PopupCurve* AddPopupPanel(fc::GameObject& popup, bool isParentFalse) {
        fc::GameObject* panel = engine.CreateObject(popup.Name() + "Panel", &popup);
        panel->SetActive(false);
        panel->AddComponent<fc::RectTransform>();
        auto* curve = panel->AddComponent<PopupCurve>();
        PopupCurve::Wiring w;
        w.animCurve = {fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f),
                       fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f)};
        w.isParentFalse = isParentFalse;
        w.isAwakeActive = false;
        curve->Wire(w);
        panel->SetActive(true);
        return curve;
    }

    fc::Text* AddText(fc::GameObject& parent, const std::string& name) {
        return engine.CreateObject(name, &parent)->AddComponent<fc::Text>();
    }
};
