// How a player's shown name is checked when they give one and made when they do not.
#pragma once

#include <string>

namespace board {

/// A name as sent to POST /v1/players, as the board keeps it, or why it is refused.
struct NameCheck {
    std::string name;     ///< the name to store (NFC, spaces trimmed); empty when refused
    std::string problem;  ///< empty when accepted, else the reason the refusal carries
};

/// Checks a sent name and gives the one to store: UTF-8 put in NFC, leading and trailing spaces
/// removed, at most 24 code points. Refused: control, format (bidi controls included),
/// unassigned, private-use and other invisible characters, line and paragraph separators, more
/// than 2 combining marks in a row or a mark with no letter under it, and a name of spaces only.
/// A zero-width joiner is kept only inside an emoji sequence. An empty name is accepted as empty
/// (the caller gives a pseudonym).
NameCheck CheckName(const std::string& sent);

/// "Penguin-4821" and the like, for a player who gives no name: one of 1,152,000 (128 animals,
/// numbers 1000 to 9999), drawn uniformly.
std::string MakePseudonym();

}  // namespace board
