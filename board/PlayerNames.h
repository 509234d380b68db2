// How a player's shown name is checked when they give one and made when they do not.
#pragma once

#include <string>

namespace board {

/// A name as given to POST /v1/players: empty when acceptable, else why not (the reason the
/// refusal carries). At most 24 characters of UTF-8, no control characters.
std::string NameProblem(const std::string& name);

/// "Penguin-4821" and the like, for a player who gives no name.
std::string MakePseudonym();

}  // namespace board
