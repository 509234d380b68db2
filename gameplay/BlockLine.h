// One horizontal line of the play field: 13 blocks with a stretch of three ice blocks, two
// ground pictures, a score area, a camera area, an ice item and two effects.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"

class Block;
namespace fc {
class BoxCollider;
class FigureAnimation;
class GameObject;
class Sprite;
class SpriteRenderer;
}  // namespace fc

/// Taken into use by the generator with CreateBlock, SetPosition and SetIceBlock in this order;
/// laid out afresh on every use. Local geometry: block i at (BLOCK_SIZE * i, 0, 0), its left edge,
/// so the blocks cover x 0 to 6.63; the line sits at (0, BLOCK_LINE_Y * lineIndex, 0) in its
/// parent. Frame loop only.
class BlockLine final : public fc::Behaviour {
public:
    /// Template settings. Ground element 0 is the left piece (drawn to the left of its
    /// position), element 1 the right one (drawn to the right).
    struct Wiring {
        fc::Template blockPf;
        std::array<fc::SpriteRenderer*, 2> groundSr{};
        std::array<fc::GameObject*, 2> groundTr{};
        fc::BoxCollider* cameraMoveBox = nullptr;
        fc::BoxCollider* scoreBox = nullptr;
        fc::GameObject* icePommetTr = nullptr;
        fc::FigureAnimation* iceEffectSpine = nullptr;
        fc::FigureAnimation* icePlusSpine = nullptr;
    };
    void Wire(const Wiring& wiring);

    int LineIndex() const { return m_lineIndex; }
    int IceIndex() const { return m_iceIndex; }
    bool IsSetIcePommetMode() const { return m_isSetIcePommetMode; }

    /// Builds the 13 blocks, once per line object.
    void CreateBlock();
    /// Numbers and places the line (enabling its camera and score areas) and sets its ground
    /// pictures.
    void SetPosition(int lineIndex, std::shared_ptr<fc::Sprite> grondL,
                     std::shared_ptr<fc::Sprite> groundR);
    /// Lays out the ice stretch (left half for direction 0, right half otherwise, never starting
    /// at `beforeIndex`, the previous line's IceIndex), the ground pieces and the item.
    void SetIceBlock(int direction, int beforeIndex);
    /// All-ice: every solid block is shown; the ground pieces move out to the line's ends.
    void SetIcePommetMode();
    /// In all-ice mode only: every block turns solid (crushed ones stay open).
    void HideGroundActive();
    /// Plays the item effect.
    void ShowPlusPommetSpine();
    /// World height of the highest top edge among the pictures the line draws now (ground
    /// pieces with their snow, ice blocks, the item); the line's own height when it draws
    /// nothing. The line is out of view below once this is under the view's lower edge.
    float VisibleTopY() const;
    /// VisibleTopY() >= y, found without measuring every picture: the walk stops at the first
    /// one that reaches y (the recycling asks this of every line at every climb).
    bool ShowsAbove(float y) const;

    const std::vector<Block*>& Blocks() const { return m_blockList; }
    fc::BoxCollider* CameraMoveBox() const { return m_cameraMoveBox; }
    fc::BoxCollider* ScoreBox() const { return m_scoreBox; }
    fc::GameObject* IcePommet() const { return m_icePommetTr; }
    fc::GameObject* GroundPiece(int i) const { return m_groundTr[static_cast<size_t>(i)]; }
    fc::SpriteRenderer* GroundPicture(int i) const { return m_groundSr[static_cast<size_t>(i)]; }

    void OnCreated() override;

private:
    float BlockX(int i) const;

    fc::Template m_blockPf;
    std::array<fc::SpriteRenderer*, 2> m_groundSr{};
    std::array<fc::GameObject*, 2> m_groundTr{};
    fc::BoxCollider* m_cameraMoveBox = nullptr;
    fc::BoxCollider* m_scoreBox = nullptr;
    fc::GameObject* m_icePommetTr = nullptr;
    fc::FigureAnimation* m_iceEffectSpine = nullptr;
    fc::FigureAnimation* m_icePlusSpine = nullptr;
    int m_lineIndex = 0;
    int m_iceIndex = 0;
    bool m_isSetIcePommetMode = false;
    std::vector<Block*> m_blockList;
    int m_blockCount = 0;
    fc::GameObject* m_tr = nullptr;
    bool m_isIcePommetPer = false;
};
