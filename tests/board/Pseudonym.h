// What the board's tests share about its names.
#pragma once

#include <cctype>
#include <string>

namespace board::test {

// "Penguin-4821": a capitalised word, a dash, four digits.
inline bool IsPseudonym(const std::string& name) {
    const size_t dash = name.find('-');
    if (dash == std::string::npos || dash < 2 || name.size() != dash + 5 || !std::isupper(name[0]))
        return false;
    for (size_t i = 1; i < dash; ++i)
        if (!std::islower(static_cast<unsigned char>(name[i]))) return false;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace board::test
