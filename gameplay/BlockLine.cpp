/*
 * Lays out a reusable line of blocks and tells when its pictures have left the view. Building the
 * blocks happens once per object, while numbering and the ice layout run again on each use and
 * must reset what the last play left behind. The chosen ice start is kept so that the generator
 * can hand it to the next line. Item mode later widens the ice over the whole line, and the
 * picture walks measure whatever is active at that moment.
 */
#include "gameplay/BlockLine.h"

#include <algorithm>

#include "gameplay/Block.h"
#include "gameplay/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/FigureAnimation.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

namespace {
// The ground pieces overlap the ice stretch (or the line's ends) by this much on each side.
constexpr float GROUND_OVERLAP = 0.07f;
// Half a block: the item sits over the middle of the middle ice block.
constexpr float HALF_BLOCK = 0.255f;

// Raises `top` to the top edge of the sprite drawn by `o` and by each of its active children,
// placed as the display places them (a flip or a negative scale mirrors about the pivot).
void RaiseToPictureTops(const fc::GameObject& o, float& top) {
    // An inactive object hides its whole subtree, whereas a disabled renderer below skips only its
    // own picture and its children still count.
    if (!o.ActiveSelf()) return;
    const fc::SpriteRenderer* sr = o.GetComponent<fc::SpriteRenderer>();
    if (sr && sr->Enabled() && sr->Sprite()) {
        // A flip makes the height negative, so either end may be the top. At y 5 with height 2 and
        // pivot 0.25, the ends are 4.5 and 6.5, or flipped 5.5 and 3.5.
        const float h = sr->Sprite()->WorldSize().y * o.LossyScale().y * (sr->FlipY() ? -1.0f : 1.0f);
        const float y0 = o.Position().y - sr->Sprite()->Pivot().y * h;
        top = std::max({top, y0, y0 + h});
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) RaiseToPictureTops(*o.Child(i), top);
}

// RaiseToPictureTops, stopping as soon as `top` reaches `y`.
bool PictureReaches(const fc::GameObject& o, float y) {
    if (!o.ActiveSelf()) return false;
    const fc::SpriteRenderer* sr = o.GetComponent<fc::SpriteRenderer>();
    if (sr && sr->Enabled() && sr->Sprite()) {
        const float h =
            sr->Sprite()->WorldSize().y * o.LossyScale().y * (sr->FlipY() ? -1.0f : 1.0f);
        const float y0 = o.Position().y - sr->Sprite()->Pivot().y * h;
        if (std::max(y0, y0 + h) >= y) return true;
    }
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (PictureReaches(*o.Child(i), y)) return true;
    return false;
}
}  // namespace

void BlockLine::Wire(const Wiring& wiring) {
    m_blockPf = wiring.blockPf;
    m_groundSr = wiring.groundSr;
    m_groundTr = wiring.groundTr;
    m_cameraMoveBox = wiring.cameraMoveBox;
    m_scoreBox = wiring.scoreBox;
    m_icePommetTr = wiring.icePommetTr;
    m_iceEffectSpine = wiring.iceEffectSpine;
    m_icePlusSpine = wiring.icePlusSpine;
}

void BlockLine::OnCreated() {
    m_blockList.clear();
    m_blockCount = Config::BLOCK_COUNT;
    // SetPosition uses this pointer unchecked, and CreateBlock builds nothing while the count is
    // 0, so both rely on this having run.
    m_tr = &Object();
}

// Falls back to the even grid when the list is shorter than the block count, so the ground and
// item still get a position.
float BlockLine::BlockX(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= m_blockList.size())
        return Config::BLOCK_SIZE * static_cast<float>(i);
    return m_blockList[static_cast<size_t>(i)]->Object().LocalPosition().x;
}

void BlockLine::CreateBlock() {
    if (!m_blockList.empty()) return;
    for (int i = 0; i < m_blockCount; ++i) {
        fc::GameObject* obj = GetEngine().Instantiate(m_blockPf, &Object());
        obj->SetLocalPosition({Config::BLOCK_SIZE * static_cast<float>(i), 0.0f, 0.0f});
        Block* block = obj->GetComponent<Block>();
        if (!block) continue;  // a broken template: the line works with the blocks it has
        block->SetIsVisible(true);
        m_blockList.push_back(block);
    }
}

void BlockLine::SetPosition(int lineIndex, std::shared_ptr<fc::Sprite> grondL,
                            std::shared_ptr<fc::Sprite> groundR) {
    // Switched off when the character used them on an earlier use of this object.
    if (m_cameraMoveBox) m_cameraMoveBox->SetEnabled(true);
    if (m_scoreBox) m_scoreBox->SetEnabled(true);
    m_isSetIcePommetMode = false;
    m_lineIndex = lineIndex;
    // Not cleared again on this object: once set, the item appears by chance, while before that it
    // is always shown.
    if (lineIndex >= 6) m_isIcePommetPer = true;
    m_tr->SetLocalPosition({0.0f, Config::BLOCK_LINE_Y * static_cast<float>(lineIndex), 0.0f});
    if (m_groundSr[0]) m_groundSr[0]->SetSprite(std::move(grondL));
    if (m_groundSr[1]) m_groundSr[1]->SetSprite(std::move(groundR));
}

void BlockLine::SetIceBlock(int direction, int beforeIndex) {
    // With 13 blocks half is 6, so starts run from 1 to 5 on the left and 6 to 9 on the right. The
    // stretch then ends at block 11 at most, leaving both end blocks solid.
    const int half = m_blockCount / 2;
    int k = 0;
    do {
        k = direction != 0 ? fc::Random::Range(half, m_blockCount - 3) : fc::Random::Range(1, half);
    } while (k == beforeIndex);
    m_iceIndex = k;

    for (size_t i = 0; i < m_blockList.size(); ++i) {
        Block* block = m_blockList[i];
        block->Init();
        const int n = static_cast<int>(i);
        // Must follow Init, which shows every block. For k = 4, blocks 4, 5 and 6 are ice and the
        // others become solid.
        block->SetIsVisible(k <= n && n <= k + 2);
    }

    for (fc::SpriteRenderer* sr : m_groundSr) {
        if (!sr) continue;
        if (!sr->Object().ActiveSelf()) sr->Object().SetActive(true);
        sr->SetEnabled(true);
    }

    // For k = 4 and a block size of 0.51, the ice spans 2.04 to 3.57 and the ground pieces meet it
    // at 2.11 and 3.50.
    if (m_groundTr[0]) m_groundTr[0]->SetLocalPosition({BlockX(k) + GROUND_OVERLAP, 0.0f, 0.0f});
    if (m_groundTr[1])
        m_groundTr[1]->SetLocalPosition(
            {(BlockX(k + 2) + Config::BLOCK_SIZE) - GROUND_OVERLAP, 0.0f, 0.0f});

    bool showItem = true;
    // Draws a random number only when chance applies, so changing this condition or its place
    // shifts every later draw of the same seed.
    if (m_isIcePommetPer) showItem = fc::Random::Range(0, 100) < Config::ICE_POMMET_PER;
    if (m_icePommetTr) m_icePommetTr->SetActive(showItem);
    // The level as it is made: what one seed must always give.
    fc::Trace::Emit("line", {{"index", m_lineIndex}, {"ice", k}, {"item", showItem}});

    const float t = BlockX(k + 1) + HALF_BLOCK;
    if (m_icePommetTr) {
        const fc::Vec3 p = m_icePommetTr->LocalPosition();
        m_icePommetTr->SetLocalPosition({t, p.y, p.z});
    }
    if (m_icePlusSpine) {
        fc::GameObject& fx = m_icePlusSpine->Object();
        const fc::Vec3 p = fx.LocalPosition();
        fx.SetLocalPosition({t, p.y, p.z});
    }
}

void BlockLine::SetIcePommetMode() {
    m_isSetIcePommetMode = true;
    // Crushed ice still counts as visible, so it is skipped here; resetting it would close a hole
    // the character has already made.
    for (Block* block : m_blockList)
        if (!block->IsVisible()) block->SetIsVisible(true);
    if (m_iceEffectSpine) m_iceEffectSpine->SetAnimation(0, "animation", false);
    if (m_groundTr[0]) m_groundTr[0]->SetLocalPosition({BlockX(0) + GROUND_OVERLAP, 0.0f, 0.0f});
    if (m_groundTr[1])
        m_groundTr[1]->SetLocalPosition(
            {(BlockX(m_blockCount - 1) + Config::BLOCK_SIZE) - GROUND_OVERLAP, 0.0f, 0.0f});
}

void BlockLine::HideGroundActive() {
    // Without this test an ordinary line's ice would turn solid too and could no longer be crushed
    // as a trigger.
    if (!m_isSetIcePommetMode) return;
    for (Block* block : m_blockList) block->SetIsTriger(false);
}

float BlockLine::VisibleTopY() const {
    float top = Object().Position().y;
    RaiseToPictureTops(Object(), top);
    return top;
}

bool BlockLine::ShowsAbove(float y) const {
    // The line's own height is the cheap test and also the floor VisibleTopY starts from, so both
    // methods agree.
    return Object().Position().y >= y || PictureReaches(Object(), y);
}

void BlockLine::ShowPlusPommetSpine() {
    if (m_icePlusSpine) m_icePlusSpine->SetAnimation(0, "animation", false);
}
