/*
 * Holds the one state that both bodies share and turns taps into jumps. PlayScene sends INIT and
 * GAMEOVER, InputProcess sends JUMP, and the bodies' contacts send WALK again on landing.
 * SetPlayerState performs each change on both bodies, so the one out of view stays ready to take
 * over. OnCreated must have run before INIT, which places the object through m_tr.
 */
#include "gameplay/Player.h"

#include "app/GameManager.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "gameplay/PlayerSpine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/ui/UiHitTest.h"

void Player::Wire(const Wiring& wiring) { m_playersSpine = wiring.playersSpine; }

void Player::OnCreated() {
    m_tr = &Object();
    m_initPos = {0.0f, Config::PLAYER_START_Y, 0.0f};
    SetPlayerState(CustomEnum::PlayerState::NONE);
}

void Player::SetPlayerState(CustomEnum::PlayerState v) {
    // A tap in the air jumps again, so only JUMP may be entered while it is the state.
    if (m_playerState != CustomEnum::PlayerState::JUMP && v == m_playerState) return;
    // Stored before the effects, because INIT calls this method again for WALK; stored afterwards,
    // INIT would overwrite the WALK that the inner call had set.
    m_playerState = v;
    fc::Trace::Emit("playerState", {{"value", CustomEnum::ToString(v)}});

    GameManager* gm = GameManager::Instance();
    switch (v) {
        case CustomEnum::PlayerState::INIT: {
            m_tr->SetPosition(m_initPos);
            for (size_t i = 0; i < m_playersSpine.size(); ++i) {
                PlayerSpine* spine = m_playersSpine[i];
                if (!spine) continue;
                // The second body starts one screen width behind: with a width of 6 they stand at
                // 0 and -6.
                spine->InitPosition(i == 0 ? fc::Vec3{0.0f, 0.0f, 0.0f}
                                           : fc::Vec3{-gm->ScreenRectX(), 0.0f, 0.0f});
                spine->SetIsMove(true);
            }
            SetPlayerState(CustomEnum::PlayerState::WALK);
            break;
        }
        case CustomEnum::PlayerState::WALK:
            gm->PlaySound(CustomEnum::Sound::WALK, true);
            SetAnimation("walk", true);
            break;
        case CustomEnum::PlayerState::JUMP:
            gm->StopSound();
            gm->PlaySound(CustomEnum::Sound::JUMP, false);
            // Lets the next block contact decide between landing and losing. Left true, the bodies
            // would ignore that contact altogether.
            m_isGround = false;
            for (PlayerSpine* spine : m_playersSpine)
                if (spine) spine->Jump();
            SetAnimation("jump", false);
            break;
        case CustomEnum::PlayerState::GAMEOVER:
            for (PlayerSpine* spine : m_playersSpine) {
                if (!spine) continue;
                // Only the body in view stays to show the death; the other would otherwise remain
                // active beyond the edge.
                if (!spine->IsScreen()) spine->Object().SetActive(false);
                spine->SetIsMove(false);
            }
            SetAnimation("dead", false);
            break;
        case CustomEnum::PlayerState::NONE:
            break;
    }
}

void Player::SetAnimation(const std::string& animName, bool isLoop) {
    for (PlayerSpine* spine : m_playersSpine)
        if (spine) spine->SetSpineAnimation(animName, isLoop);
}

void Player::SetPositionY(float y) {
    for (PlayerSpine* spine : m_playersSpine)
        if (spine) spine->SetPositionY(y);
}

PlayerSpine* Player::ScreenSpine() const {
    // Element 0 wins if both are in view.
    for (PlayerSpine* spine : m_playersSpine)
        if (spine && spine->IsScreen()) return spine;
    return nullptr;
}

void Player::OnUpdate() {
    if (m_playerState == CustomEnum::PlayerState::WALK ||
        m_playerState == CustomEnum::PlayerState::JUMP)
        InputProcess();
}

void Player::InputProcess() {
    // The character walks on the home screen too, so its own state is not enough to tell that a
    // play is running.
    if (PlayScene::Instance()->PlayState() != CustomEnum::PlayState::PLAY) return;
    // A paused play takes no jump: a Space tap lies off the screen, so it never meets the
    // pause popup that stops a finger's.
    if (GetTime().timeScale == 0.0f) return;
    const fc::Input& input = fc::Input::Get();
    // Exactly one touch: while a second finger rests on the screen, no tap makes a jump.
    if (input.TouchCount() != 1) return;
    const fc::Touch touch = input.GetTouch(0);
    // A finger held down jumps once, not on each frame.
    if (touch.phase != fc::TouchPhase::Began) return;
    // Taps on the screens' buttons are for the buttons.
    if (fc::UiHitTest::IsTouchOverControl(GetEngine(), touch.position)) return;
    SetPlayerState(CustomEnum::PlayerState::JUMP);
}
