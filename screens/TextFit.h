// Texts of the content server shortened to the boxes the screens show them in.
#pragma once

#include <string>

namespace fc {
class Text;
}

/// Sets `text` on `label`, cut at a character and ended with an ellipsis ("…") where the whole
/// would not fit the label's rectangle: wider than it on one line or, when the label wraps,
/// taller than it. A label without a rectangle gets the text as it is. Frame loop only.
void SetTextFitted(fc::Text& label, const std::string& text);
