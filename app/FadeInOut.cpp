/*
 * Covers a scene change with a full-view sprite whose alpha is ramped up, held during the load and
 * ramped down again. Control passes along a chain of tasks: CPlayFadeOut ends in ChangeScene,
 * which starts LoadSceneAsync, which ends in StartFadeIn. Both fades share m_timer and the flag
 * m_isFadeInOut, which turns away a second fade while one runs.
 */
#include "app/FadeInOut.h"

#include <algorithm>
#include <memory>

#include "app/GameManager.h"
#include "platform/core/AsyncOperation.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace {
// Clamping t lets a long last frame land exactly on b, which the fade loops rely on to end.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void FadeInOut::OnStart() {
    m_tr = &Object();
    m_initPos = m_tr->Position();
}

void FadeInOut::StartFadeOut(const std::string& sceneName) {
    if (m_isFadeInOut) return;
    StartTask(CPlayFadeOut(sceneName));
}

void FadeInOut::StartFadeIn() {
    if (m_isFadeInOut) return;
    // The fader may have been moved over a climbed camera; the new scene is uncovered from the
    // position recorded in OnStart.
    SetPosition(m_initPos);
    StartTask(CPlayFadeIn());
}

void FadeInOut::SetPosition(fc::Vec3 pos) {
    // Before the first frame m_tr is not taken yet; the object is the same one.
    (m_tr ? m_tr : &Object())->SetPosition(pos);
}

void FadeInOut::ChangeScene(const std::string& sceneName) {
    GameManager* manager = GameManager::Instance();
    manager->StopBGM();
    manager->StopSound();
    StartTask(LoadSceneAsync(sceneName));
}

// The name is taken by value because the task outlives the call that started it, and a reference
// could dangle after the first co_await.
fc::Task FadeInOut::CPlayFadeOut(std::string sceneName) {
    m_isFadeInOut = true;
    m_timer = 0.0f;
    fc::Color color = CurrentColor();
    color.a = 0.0f;
    while (color.a < 1.0f) {
        // The timer runs from 0 to 1 over FADE_TIME: a frame of 0.02 s adds 0.02 / 0.5 = 0.04, so
        // such a fade takes about 25 frames.
        m_timer += GetTime().unscaledDeltaTime / FADE_TIME;
        color.a = Lerp(0.0f, 1.0f, m_timer);
        WriteColor(color);
        co_await fc::NextFrame();
    }
    // Cleared before ChangeScene, because the load ends in StartFadeIn, which does nothing while
    // the flag is set.
    m_isFadeInOut = false;
    ChangeScene(sceneName);
}

fc::Task FadeInOut::LoadSceneAsync(std::string name) {
    std::shared_ptr<fc::AsyncOperation> op = GetEngine().LoadSceneAsync(name);
    while (true) {
        if (op->IsDone()) {
            WriteColor({0.0f, 0.0f, 0.0f, 1.0f});
            StartFadeIn();
            co_return;
        }
        // Held back until the scene is built; asked anew each step like the loader expects.
        op->allowSceneActivation = op->progress > 0.8f;
        co_await fc::NextFrame();
    }
}

fc::Task FadeInOut::CPlayFadeIn() {
    m_isFadeInOut = true;
    m_timer = 0.0f;
    fc::Color color = CurrentColor();
    color.a = 1.0f;
    while (color.a > 0.0f) {
        m_timer += GetTime().unscaledDeltaTime / FADE_TIME;
        color.a = Lerp(1.0f, 0.0f, m_timer);
        WriteColor(color);
        co_await fc::NextFrame();
    }
    m_isFadeInOut = false;
    color.a = 0.0f;
    WriteColor(color);
}

void FadeInOut::WriteColor(const fc::Color& color) {
    if (m_fadeSr) m_fadeSr->SetColor(color);
}

fc::Color FadeInOut::CurrentColor() const {
    // Without a sprite the fader still times its fades; black is what it would show.
    return m_fadeSr ? m_fadeSr->Color() : fc::Color{0.0f, 0.0f, 0.0f, 0.0f};
}
