#include "board/PlayerNames.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "board/Secrets.h"
#include "platform/text/TextUtil.h"

namespace board {

namespace {

constexpr size_t NAME_LIMIT = 24;
// Two marks cover the letters of the game's languages and their neighbours (Vietnamese tone on
// a vowel sign, Thai tone on a vowel, kana with a voicing mark, an emoji keycap); more only
// stacks marks above the rows around it.
constexpr int MARK_RUN_LIMIT = 2;
constexpr char32_t ZWJ = 0x200D;

int Category(char32_t c) { return utf8proc_category(static_cast<utf8proc_int32_t>(c)); }

bool IsMark(char32_t c) {
    const int k = Category(c);
    return k == UTF8PROC_CATEGORY_MN || k == UTF8PROC_CATEGORY_MC || k == UTF8PROC_CATEGORY_ME;
}

// Spaces of any width, and the braille blank that shows as one though it is a symbol.
bool IsSpace(char32_t c) { return Category(c) == UTF8PROC_CATEGORY_ZS || c == 0x2800; }

bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Variation selectors choose a glyph (emoji or text style, a kanji's form) and show nothing
// themselves; they are marks here, so they need a letter under them like any mark.
bool IsVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool IsPictographic(char32_t c) {
    return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass ==
           UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// A joiner between two emoji, past the selectors and skin tones that go with the first
// (family, flag and heart-on-fire sequences); anywhere else it only hides a difference.
bool JoinsEmoji(const std::vector<char32_t>& text, size_t at) {
    size_t before = at;
    while (before > 0 &&
           utf8proc_get_property(static_cast<utf8proc_int32_t>(text[before - 1]))->boundclass ==
               UTF8PROC_BOUNDCLASS_EXTEND)
        --before;
    return before > 0 && IsPictographic(text[before - 1]) && at + 1 < text.size() &&
           IsPictographic(text[at + 1]);
}

// Why the character at `at` of a name in NFC may not be in it, or empty.
std::string CharacterProblem(const std::vector<char32_t>& text, size_t at) {
    const char32_t c = text[at];
    switch (Category(c)) {
        case UTF8PROC_CATEGORY_CC:
            return "the name has a control character";
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return "the name has a line or paragraph separator";
        case UTF8PROC_CATEGORY_CF:
            if (IsBidiControl(c)) return "the name has a text direction control character";
            if (c == ZWJ && JoinsEmoji(text, at)) return {};
            return "the name has an invisible format character";
        case UTF8PROC_CATEGORY_CN:
            return "the name has a character that is not assigned in Unicode";
        case UTF8PROC_CATEGORY_CO:
            return "the name has a private-use character";
        default:
            break;
    }
    // Hangul fillers, the combining grapheme joiner and the like: letters or marks that show as
    // nothing.
    if (utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable &&
        !IsVariationSelector(c))
        return "the name has an invisible character";
    return {};
}

// The code points of valid UTF-8 in NFC; empty when utf8proc fails.
std::vector<char32_t> Nfc(const std::string& text) {
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t size =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::vector<char32_t> out;
    for (utf8proc_ssize_t i = 0; i < size;) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t step = utf8proc_iterate(composed + i, size - i, &c);
        if (step <= 0) break;
        out.push_back(static_cast<char32_t>(c));
        i += step;
    }
    std::free(composed);
    return out;
}

std::string Utf8(const std::vector<char32_t>& text) {
    std::string out;
    for (const char32_t c : text) {
        utf8proc_uint8_t bytes[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

NameCheck CheckName(const std::string& sent) {
    if (!fc::ValidUtf8(sent)) return {{}, "the name is not UTF-8"};
    if (sent.empty()) return {};
    std::vector<char32_t> text = Nfc(sent);
    if (text.empty()) return {{}, "the name is not UTF-8"};
    for (size_t i = 0; i < text.size(); ++i)
        if (std::string problem = CharacterProblem(text, i); !problem.empty())
            return {{}, std::move(problem)};
    const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), IsSpace);
    text = std::vector<char32_t>(first, last.base());
    if (text.empty()) return {{}, "the name is blank"};
    int marks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsMark(text[i])) {
            marks = 0;
            continue;
        }
        if (i == 0 || IsSpace(text[i - 1]))
            return {{}, "the name has a mark with no letter under it"};
        if (++marks > MARK_RUN_LIMIT)
            return {{},
                    "the name has more than " + std::to_string(MARK_RUN_LIMIT) +
                        " combining marks on one character"};
    }
    if (text.size() > NAME_LIMIT)
        return {{}, "the name is longer than " + std::to_string(NAME_LIMIT) + " characters"};
    return {Utf8(text), {}};
}

std::string MakePseudonym() {
    // Cold-country animals; with four digits, 128 * 9000 names, so two draws repeat about once
    // in a million and a board with many unnamed players rarely has to draw again.
    static const char* const ANIMALS[] = {
        "Penguin",   "Puffin",    "Walrus",    "Seal",        "Narwhal",   "Ermine",    "Lynx",
        "Yak",       "Ibex",      "Chamois",   "Marmot",      "Pika",      "Hare",      "Fox",
        "Wolf",      "Wolverine", "Reindeer",  "Caribou",     "Moose",     "Elk",       "Muskox",
        "Bison",     "Beluga",    "Orca",      "Otter",       "Marten",    "Sable",     "Stoat",
        "Weasel",    "Lemming",   "Vole",      "Owl",         "Raven",     "Ptarmigan", "Eider",
        "Tern",      "Auk",       "Guillemot", "Skua",        "Gull",      "Petrel",    "Albatross",
        "Condor",    "Eagle",     "Falcon",    "Kestrel",     "Hawk",      "Goshawk",   "Snowfinch",
        "Bunting",   "Redpoll",   "Crossbill", "Dipper",      "Wren",      "Nuthatch",  "Chough",
        "Grouse",    "Takin",     "Tahr",      "Markhor",     "Argali",    "Urial",     "Vicuna",
        "Alpaca",    "Llama",     "Guanaco",   "Leopard",     "Panda",     "Bear",      "Husky",
        "Badger",    "Beaver",    "Bobcat",    "Cougar",      "Coyote",    "Deer",      "Dormouse",
        "Hedgehog",  "Mink",      "Bighorn",   "Shrew",       "Squirrel",  "Chipmunk",  "Ferret",
        "Polecat",   "Sealion",   "Dolphin",   "Whale",       "Kittiwake", "Loon",      "Grebe",
        "Merganser", "Goose",     "Swan",      "Crane",       "Plover",    "Sandpiper", "Dunlin",
        "Knot",      "Snipe",     "Curlew",    "Godwit",      "Turnstone", "Phalarope", "Lapwing",
        "Jay",       "Magpie",    "Crow",      "Rook",        "Jackdaw",   "Finch",     "Siskin",
        "Sparrow",   "Lark",      "Pipit",     "Wagtail",     "Thrush",    "Robin",     "Stonechat",
        "Wheatear",  "Bullfinch", "Waxwing",   "Treecreeper", "Titmouse",  "Kinglet",   "Harrier",
        "Buzzard",   "Osprey",
    };

    constexpr long long ANIMAL_COUNT = std::size(ANIMALS);
    // A failed draw (0) gives the first name rather than an index before the list.
    const long long pick = std::max(RandomBelow(ANIMAL_COUNT * 9000) - 1, 0LL);
    return std::string(ANIMALS[pick % ANIMAL_COUNT]) + "-" +
           std::to_string(1000 + pick / ANIMAL_COUNT);
}

}  // namespace board
