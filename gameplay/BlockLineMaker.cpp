#include "gameplay/BlockLineMaker.h"

#include <algorithm>

#include "app/GameManager.h"
#include "gameplay/BlockLine.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/render/ParticleSystem.h"

namespace {
constexpr int START_LINES = 10;
// At most this many lines in a row have their ice stretch on the same side.
constexpr int MAX_DIR_REPEAT = 4;
constexpr int SNOW_TINT_STYLE = 4;
constexpr int ICE_MODE_LINES = 5;
}  // namespace

void BlockLineMaker::Wire(const Wiring& wiring) {
    m_blockLinePf = wiring.blockLinePf;
    m_groundSpriteL = wiring.groundSpriteL;
    m_groundSpriteR = wiring.groundSpriteR;
    m_snowParticle = wiring.snowParticle;
}

void BlockLineMaker::OnCreated() {
    m_blockLineStack.clear();
    m_blockLineList.clear();
}

void BlockLineMaker::OnStart() {
    m_blockLineIndex = 0;
    for (int i = 0; i < START_LINES; ++i) StartTask(CAddBlockLine());
}

void BlockLineMaker::OnDisabled() {
    m_blockLineStack.clear();
    m_blockLineList.clear();
}

void BlockLineMaker::AddBlockLine() { StartTask(CAddBlockLine()); }

int BlockLineMaker::NextDirection(int rand, int& preBlockDir, int& blockDirCount) {
    if (rand == preBlockDir) {
        // Counts repeats since the last forced change, not since the last change.
        ++blockDirCount;
        if (blockDirCount >= MAX_DIR_REPEAT) {
            rand = 1 - rand;
            blockDirCount = 0;
        }
    }
    preBlockDir = rand;
    return rand;
}

fc::Task BlockLineMaker::CAddBlockLine() {
    fc::GameObject* obj = nullptr;
    if (!m_blockLineStack.empty()) {
        obj = m_blockLineStack.back();
        m_blockLineStack.pop_back();
        obj->SetActive(true);
    } else {
        obj = GetEngine().Instantiate(m_blockLinePf, &Object());
    }
    obj->SetParent(&Object());
    ++m_blockLineIndex;

    BlockLine* blockLine = obj->GetComponent<BlockLine>();
    if (!blockLine) co_return;  // a broken template makes no line
    blockLine->CreateBlock();

    const int groundIndex = GroundIndex(m_blockLineIndex);
    auto sprite = [groundIndex](const std::vector<std::shared_ptr<fc::Sprite>>& list) {
        return static_cast<size_t>(groundIndex) < list.size()
                   ? list[static_cast<size_t>(groundIndex)]
                   : nullptr;
    };
    blockLine->SetPosition(m_blockLineIndex, sprite(m_groundSpriteL), sprite(m_groundSpriteR));

    // The snow turns rosy from style 4 on and stays so for the rest of the play.
    if (groundIndex >= SNOW_TINT_STYLE && m_snowParticle)
        m_snowParticle->SetStartColor(GameManager::Instance()->HexToColor(SNOW_TINT_HEX));

    const int rand = NextDirection(fc::Random::Range(0, 2), m_preBlockDir, m_blockDirCount);
    const int beforeIndex = m_blockLineList.empty() ? 0 : m_blockLineList.back()->IceIndex();
    blockLine->SetIceBlock(rand, beforeIndex);
    m_blockLineList.push_back(blockLine);

    co_await fc::NextFrame();
}

void BlockLineMaker::RemoveBlockLine(float cameraY) {
    const float bottom = cameraY - Config::SCREEN_HARF_RECT_Y;
    // A snapshot: each line present now is looked at exactly once, and the lines the walk
    // appends are not.
    const std::vector<BlockLine*> present = m_blockLineList;
    for (BlockLine* line : present) {
        // Its pictures reach above its height: it leaves once none of them shows.
        if (line->ShowsAbove(bottom)) continue;
        m_blockLineList.erase(std::find(m_blockLineList.begin(), m_blockLineList.end(), line));
        line->Object().SetActive(false);
        m_blockLineStack.push_back(&line->Object());
        StartTask(CAddBlockLine());
    }
}

void BlockLineMaker::SetIcePommetMode() {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::ITEM_BLOCK_CHANGE, false);
    const int score = PlayScene::Instance()->GetScore().GetValue();
    int changed = 0;
    for (BlockLine* line : m_blockLineList) {
        if (line->LineIndex() <= score) continue;
        line->SetIcePommetMode();
        if (++changed >= ICE_MODE_LINES) break;
    }
}
