// The home screen: start, the more-games list, the tip and the sound switch over the field.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

class HomeUI;
class OurGamesUI;
class TipPopup;
namespace fc {
class GameObject;
}

/// Shown once per load of the play scene. At READY the start button goes, elements 0 and 1
/// fly off at once, element 2 (the patterned background) PATTERN_DELAY later, and the whole
/// panel hides itself HIDE_DELAY after READY. Frame loop only.
class HomePanel final : public fc::Behaviour {
public:
    static constexpr float PATTERN_DELAY = 0.1f;
    static constexpr float HIDE_DELAY = 2.0f;

    /// Set by the scene; any may be missing.
    struct Wiring {
        std::vector<HomeUI*> homeUIArray;  ///< at least three: element 2 is the pattern
        fc::GameObject* startBtnObj = nullptr;
        OurGamesUI* ourGameUI = nullptr;
        TipPopup* tipPopup = nullptr;
    };
    void Wire(const Wiring& wiring);

    /// Called by the play-state controller when the play becomes READY.
    void SetMoveUI();
    void InvokePatternBG();
    void InvokeActiveFalse();
    /// The panel's button handler: every call clicks first. "START" plays the opening sound
    /// and asks for READY; "OURGAMES" and "TIP" open their popups, then report the press;
    /// "SOUND" is switched by the sound button itself.
    void OnTouchButton(const std::string& name);

private:
    void MoveElement(size_t index);

    std::vector<HomeUI*> m_homeUIArray;
    fc::GameObject* m_startBtnObj = nullptr;
    OurGamesUI* m_ourGameUI = nullptr;
    TipPopup* m_tipPopup = nullptr;
};
