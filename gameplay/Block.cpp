/*
 * Switches one block between shown ice, hidden ground and crushed by setting its collider and
 * picture together. A reset clears the crushed state, which lets a recycled line use the block
 * again. The parent line, looked up at start, only decides the crush sound here.
 */
#include "gameplay/Block.h"

#include "app/GameManager.h"
#include "gameplay/BlockLine.h"
#include "gameplay/CustomEnum.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/ParticleSystem.h"

void Block::Wire(const Wiring& wiring) {
    m_blockImageObj = wiring.blockImageObj;
    m_box = wiring.box;
    m_crashParticle = wiring.crashParticle;
}

void Block::SetIsVisible(bool value) {
    m_isVisible = value;
    m_isCrash = false;
    if (m_box) m_box->SetEnabled(true);
    if (m_blockImageObj) m_blockImageObj->SetActive(value);
    SetIsTriger(value);
}

void Block::SetIsTriger(bool isTrigger) {
    if (m_box) m_box->SetIsTrigger(isTrigger);
}

void Block::Init() {
    SetIsVisible(true);
    m_isCrash = false;
    if (m_box) m_box->SetEnabled(true);
}

void Block::ShowCrashParticle() {
    if (m_isCrash) return;
    // Set before the effects so a repeated call returns early; m_isVisible stays true, which lets
    // BlockLine's all-ice switch pass over crushed blocks.
    m_isCrash = true;
    if (m_box) m_box->SetEnabled(false);
    if (m_blockImageObj) m_blockImageObj->SetActive(false);
    if (m_crashParticle) m_crashParticle->Play();

    // A line turned all-ice has its own crush sound; ordinary ice alternates two at random.
    CustomEnum::Sound sound = CustomEnum::Sound::ITEM_ICE_CRUSH;
    // Without a parent line the ordinary ice sounds play.
    if (!m_blockLine || !m_blockLine->IsSetIcePommetMode())
        sound = fc::Random::Range(0, 2) == 0 ? CustomEnum::Sound::ICE_CRUSH_1
                                             : CustomEnum::Sound::ICE_CRUSH_2;
    GameManager::Instance()->PlaySound(sound, false);
}

void Block::OnStart() { m_blockLine = Object().GetComponentInParent<BlockLine>(); }
