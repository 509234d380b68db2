// Keeps ten numbered block lines live: makes lines 1 to 10 at the start and, as the camera
// climbs, recycles the lines below the view as new lines on top.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Scene.h"

class BlockLine;
namespace fc {
class GameObject;
class ParticleSystem;
class Sprite;
}  // namespace fc

/// Lines are children of the generator's object, line n at (0, BLOCK_LINE_Y * n) in its
/// coordinates. Frame loop only.
class BlockLineMaker final : public fc::Behaviour {
public:
    /// Scene settings: the line template, the left and right ground picture of each of the
    /// seven ground styles, and the snowfall.
    struct Wiring {
        fc::Template blockLinePf;
        std::vector<std::shared_ptr<fc::Sprite>> groundSpriteL;
        std::vector<std::shared_ptr<fc::Sprite>> groundSpriteR;
        fc::ParticleSystem* snowParticle = nullptr;
    };
    void Wire(const Wiring& wiring);

    /// Colour the snowfall takes from the first line of ground style 4 on.
    static constexpr const char* SNOW_TINT_HEX = "ffb9b787";
    /// Ground style of line `lineIndex`: a new style every ten lines, seven styles in turn.
    static int GroundIndex(int lineIndex) { return (lineIndex / 10) % 7; }
    /// The side of the next ice stretch from a draw `rand` (0 or 1): a fourth repeat of the
    /// previous side since the last forced change flips it. Updates both counters.
    static int NextDirection(int rand, int& preBlockDir, int& blockDirCount);

    /// Adds one line on top (nothing in the game calls it).
    void AddBlockLine();
    /// Recycles every live line drawn wholly below the view's lower edge (`cameraY` - 5.68):
    /// the top of its highest picture (BlockLine::VisibleTopY) lies under that edge. Lowest
    /// first, each replaced at once by a new line on top.
    void RemoveBlockLine(float cameraY);
    /// Switches up to five live lines above the score line to all-ice.
    void SetIcePommetMode();

    /// Takes a line object (from the pool or the template), numbers it and lays it out; the
    /// first step runs at once, then it waits a frame and ends.
    fc::Task CAddBlockLine();

    /// The live lines, lowest (oldest) first.
    const std::vector<BlockLine*>& BlockLines() const { return m_blockLineList; }
    int BlockLineIndex() const { return m_blockLineIndex; }
    size_t PoolSize() const { return m_blockLineStack.size(); }

    void OnCreated() override;
    void OnStart() override;
    void OnDisabled() override;

private:
    fc::Template m_blockLinePf;
    std::vector<std::shared_ptr<fc::Sprite>> m_groundSpriteL;
    std::vector<std::shared_ptr<fc::Sprite>> m_groundSpriteR;
    fc::ParticleSystem* m_snowParticle = nullptr;
    std::vector<fc::GameObject*> m_blockLineStack;  // back() is the top
    std::vector<BlockLine*> m_blockLineList;
    int m_blockLineIndex = 0;
    int m_blockDirCount = 0;
    int m_preBlockDir = 0;
};
