// Clips an interface element's children to its rectangle (scrolling lists).
#pragma once

#include "platform/core/Behaviour.h"

namespace fc {

/// While enabled, the children of its object are drawn only inside the object's rectangle,
/// and touches outside it do not reach them.
class RectMask2D final : public Behaviour {};

}  // namespace fc
