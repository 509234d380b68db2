#include "board/PlayerNames.h"

#include <algorithm>

#include "board/Secrets.h"
#include "platform/text/TextUtil.h"

namespace board {

namespace {

constexpr size_t NAME_LIMIT = 24;

}  // namespace

std::string NameProblem(const std::string& name) {
    if (!fc::ValidUtf8(name)) return "the name is not UTF-8";
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if ((c & 0xC0) != 0x80) ++characters;
        // C0 controls and DEL; C1 controls are U+0080..U+009F, encoded C2 80..C2 9F.
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0))
            return "the name has a control character";
    }
    if (characters > NAME_LIMIT)
        return "the name is longer than " + std::to_string(NAME_LIMIT) + " characters";
    return {};
}

std::string MakePseudonym() {
    static const char* const ANIMALS[] = {"Penguin", "Puffin", "Walrus", "Seal",
                                          "Narwhal", "Ermine", "Lynx",   "Yak"};
    // A failed draw (0) gives the first name rather than an index before the list.
    const long long pick = std::max(RandomBelow(8 * 9000) - 1, 0LL);
    return std::string(ANIMALS[pick % 8]) + "-" + std::to_string(1000 + pick / 8);
}

}  // namespace board
