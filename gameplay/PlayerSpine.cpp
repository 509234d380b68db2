/*
 * Moves one body across the screen and turns what it touches into the events of a play. OnUpdate
 * walks and wraps the body and keeps m_isScreen, which marks the body whose contacts may lose the
 * play. Solid contacts decide landing, losing and camera climbs, while triggers give scores and
 * items; the results go to the Player and PlayScene that both bodies share. InitPosition has to
 * run before the body moves, since the wrap and the view test rest on m_rectX.
 */
#include "gameplay/PlayerSpine.h"

#include "app/GameManager.h"
#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/Config.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/FigureAnimation.h"
#include "platform/render/ParticleSystem.h"

using CustomEnum::PlayerState;

void PlayerSpine::Wire(const Wiring& wiring) {
    m_anotherPlayerTr = wiring.anotherPlayerTr;
    m_anotherPlayerRb = wiring.anotherPlayerRb;
    m_clawParticle = wiring.clawParticle;
    m_playerSkeleton = wiring.playerSkeleton;
    m_rb = wiring.rb;
    m_playerBox = wiring.playerBox;
}

void PlayerSpine::OnCreated() { m_tr = &Object(); }

void PlayerSpine::OnStart() { m_player = PlayScene::Instance()->m_player; }

void PlayerSpine::InitPosition(fc::Vec3 pos) {
    m_rectX = GameManager::Instance()->ScreenRectX();
    m_initPlayersPos = {-m_rectX, 0.0f, 0.0f};
    m_tr->SetLocalPosition(pos);
}

void PlayerSpine::SetPositionY(float y) {
    const fc::Vec3 p = m_tr->LocalPosition();
    m_tr->SetLocalPosition({p.x, y, p.z});
}

void PlayerSpine::Jump() {
    if (m_rb) {
        // Taking off the present speed keeps air jumps from adding up. If the jump speed were 10,
        // a body of mass 1 falling at -4 would get an impulse of 14 and rise at 10, the same as
        // from rest.
        const fc::Vec2 v = m_rb->Velocity();
        m_rb->AddImpulse({0.0f, Config::PLAYER_JUMP_ACCEL - v.y});
    }
    ShowClaw();
}

void PlayerSpine::SetSpineAnimation(const std::string& animName, bool isLoop) {
    if (animName == "dead") StopClaw();
    if (m_playerSkeleton) m_playerSkeleton->SetAnimation(0, animName, isLoop);
}

void PlayerSpine::ShowClaw() {
    // Stopped first, so that a quick second jump starts the effect anew.
    StopClaw();
    if (m_clawParticle) m_clawParticle->Play();
}

void PlayerSpine::StopClaw() {
    if (m_clawParticle && m_clawParticle->IsPlaying()) m_clawParticle->Stop();
}

void PlayerSpine::GameOver() {
    if (m_playerBox) {
        const fc::Vec2 offset = m_playerBox->Offset();
        m_playerBox->SetOffset({offset.x - GAMEOVER_OFFSET_X, offset.y});
    }
    // Before this returns, PlayScene passes GAMEOVER to Player, which comes back to this body to
    // stop its walk and play "dead".
    PlayScene::Instance()->SetPlayState(CustomEnum::PlayState::GAMEOVER);
}

void PlayerSpine::OnUpdate() {
    // The wrap keeps the pair one width apart. With m_rectX at 6, a body passing 8 goes to -4
    // while the other is near 2, so it is 6 behind again. Only x is set here; the height is left
    // to the physics.
    if (m_isMove) {
        fc::Vec3 p = m_tr->LocalPosition();
        p.x += Config::PLAYER_BASIC_SPEED * GetTime().deltaTime;
        // Past the wrap point the body jumps back one screen and two gaps; what it walked
        // beyond the point is dropped.
        if (p.x > m_rectX + PLAYER_X_GAP) p.x = m_initPlayersPos.x + PLAYER_X_GAP;
        m_tr->SetLocalPosition(p);
    }

    const fc::Vec3 p = m_tr->LocalPosition();
    if (!m_isScreen) {
        if (p.x > 0.0f && p.x < m_rectX) {
            // Entering the view: carry on where the leaving body is.
            m_isScreen = true;
            if (m_anotherPlayerTr)
                m_tr->SetLocalPosition({p.x, m_anotherPlayerTr->LocalPosition().y, p.z});
            // With the velocity taken over as well, a jump begun by the leaving body continues on
            // the same arc.
            if (m_rb && m_anotherPlayerRb) m_rb->SetVelocity(m_anotherPlayerRb->Velocity());
        }
        return;
    }
    if (p.x <= 0.0f || p.x >= m_rectX) m_isScreen = false;
}

void PlayerSpine::CheckBottomMark() {
    PlayScene* scene = PlayScene::Instance();
    // Until the first line is scored, standing low is no loss, so the character can walk on the
    // floor at the start.
    if (scene->GetScore().GetValue() < 1 || !m_isScreen) return;
    PlayCamera* camera = scene->m_playCamera;
    // Both heights are in world space. With the camera at 10 the mark is 6.33, so a contact at 6
    // loses. Falling past the mark does nothing until something is touched.
    if (camera && m_tr->Position().y < camera->GetBottomY()) GameOver();
}

void PlayerSpine::OnContactBegin(const fc::Collision& collision) {
    const std::string& tag = collision.tag;
    const fc::Vec2 normal = collision.Normal();
    if (tag == "GROUND") {
        // The floor never counts as touching a block.
        if (normal.y >= GROUND_LANDING_NORMAL_Y && m_player &&
            m_player->PlayerState() == PlayerState::JUMP)
            m_player->SetPlayerState(PlayerState::WALK);
    } else if (tag == "BLOCK") {
        // Only the first block contact after a jump decides between landing and losing.
        if (m_player && !m_player->IsGround()) {
            // The flag belongs to the shared Player, so one block contact by either body uses it
            // up until the next jump.
            m_player->SetIsGround(true);
            if (normal.y >= BLOCK_LANDING_NORMAL_Y) {
                // Levels both bodies at the landing height, so the one out of view does not enter
                // later at another height.
                if (m_isScreen) m_player->SetPositionY(m_tr->LocalPosition().y);
                // Only a jump may end in WALK; a contact after GAMEOVER must not start the walk
                // again.
                if (m_player->PlayerState() == PlayerState::JUMP)
                    m_player->SetPlayerState(PlayerState::WALK);
            } else if (m_isScreen) {
                GameOver();
            }
        }
    } else if (tag == "CAMERA_MOVE") {
        // Only a hit from below asks for a climb.
        if (normal.y < 0.0f) {
            PlayScene::Instance()->CameraMove(m_tr->LocalPosition().y);
            // Switched off even when the camera refuses, so the area answers one bump.
            if (collision.collider) collision.collider->SetEnabled(false);
            if (collision.gameObject)
                if (BlockLine* line = collision.gameObject->GetComponentInParent<BlockLine>())
                    line->HideGroundActive();
        }
    }
    // Comes last, so even an upright landing loses when it is below the mark.
    if (tag == "GROUND" || tag == "BLOCK") CheckBottomMark();
}

void PlayerSpine::OnTriggerEntered(fc::BoxCollider& other) {
    const std::string& tag = other.Tag();
    if (other.IsTrigger() && tag == "SCORE_BOX") {
        if (BlockLine* line = other.Object().GetComponentInParent<BlockLine>())
            PlayScene::Instance()->SetScore(line->LineIndex());
        // Each line scores once per use.
        other.SetEnabled(false);
    } else if (tag == "BLOCK") {
        if (Block* block = other.Object().GetComponent<Block>()) block->ShowCrashParticle();
    } else if (tag == "ICE_POMMET") {
        // Fetched before the item is switched off, as the line is still needed afterwards.
        BlockLine* line = other.Object().GetComponentInParent<BlockLine>();
        GameManager::Instance()->PlaySound(CustomEnum::Sound::ITEM, false);
        // Switched off at once, so the second body cannot collect the same item.
        other.Object().SetActive(false);
        if (line) line->ShowPlusPommetSpine();
        PlayScene::Instance()->PlusIcePommet();
    }
}
