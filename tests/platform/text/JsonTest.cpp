/*
 * Reads small JSON texts into nested structs and checks which values are taken, which defaults
 * survive and which mistakes void the result. ReadJson reaches the FromJson overloads here, and
 * each names its keys through JsonField, so the list in Document leads on to the overload for
 * Entry. A missing key is harmless, while a wrong type at any tested depth loses the whole
 * document.
 */
#include "platform/text/Json.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fc_json_test {

// Shaped like the downloaded documents: a list of entries under one key.
struct Entry {
    // These defaults differ from the values the first entry supplies, so a field that was never
    // read shows up in the comparisons.
    std::string name = "unset";
    int order = -1;
    bool active = false;
    float ratio = 0.5f;
    std::vector<std::string> tags;
    // A non-null default separates two cases: a null in the document empties the note, while a
    // missing key leaves this text.
    std::optional<std::string> note = "default note";
};

struct Document {
    bool isActive = false;
    std::vector<Entry> games;
};

// The overloads must stay in the namespace of their structs, where argument-dependent lookup finds
// them from templates in fc.
void FromJson(const nlohmann::json& j, Entry& r) {
    fc::JsonField(j, "name", r.name);
    fc::JsonField(j, "order", r.order);
    fc::JsonField(j, "active", r.active);
    fc::JsonField(j, "ratio", r.ratio);
    fc::JsonField(j, "tags", r.tags);
    fc::JsonField(j, "note", r.note);
}

void FromJson(const nlohmann::json& j, Document& r) {
    fc::JsonField(j, "isActive", r.isActive);
    fc::JsonField(j, "games", r.games);
}

TEST(Json, FillsFieldsByNameAndKeepsDefaultsForMissingOnes) {
    // The keys come in another order than the fields, and unknown ones are ignored. Numbers
    // convert when nothing is lost: 2 fills a float and 7.0 fills an int.
    const auto document = fc::ReadJson<Document>(R"({
        "unknown": {"deep": [1, 2]},
        "games": [
            {"tags": ["a", "b"], "order": 3, "name": "Ice \u00e9", "active": true, "ratio": 2,
             "note": null, "extra": 1},
            {"order": 7.0},
            {}
        ],
        "isActive": true
    })");
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(document->isActive);
    ASSERT_EQ(document->games.size(), 3u);
    const Entry& full = document->games[0];
    EXPECT_EQ(full.name, "Ice \xC3\xA9");
    EXPECT_EQ(full.order, 3);
    EXPECT_TRUE(full.active);
    EXPECT_EQ(full.ratio, 2.0f);
    EXPECT_EQ(full.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(full.note, std::nullopt);
    EXPECT_EQ(document->games[1].order, 7);
    const Entry& empty = document->games[2];
    EXPECT_EQ(empty.name, "unset");
    EXPECT_EQ(empty.order, -1);
    EXPECT_EQ(empty.note, "default note");
    EXPECT_TRUE(empty.tags.empty());
}

TEST(Json, FailsTheWholeReadOnBrokenDocumentsAndWrongTypes) {
    // The order cases mark the limits of an int: 3.5 has a fraction, 2147483648 is one above the
    // largest 32-bit value, and neither a boolean nor a quoted number is converted. Null is
    // refused for name, which is not optional.
    const char* cases[] = {
        "",
        "not json",
        R"({"games": [)",
        "[1, 2]",
        R"("a string")",
        R"({"isActive": 1})",
        R"({"isActive": "true"})",
        R"({"games": {}})",
        R"({"games": [1]})",
        R"({"games": [{"name": null}]})",
        R"({"games": [{"name": 5}]})",
        R"({"games": [{"order": "3"}]})",
        R"({"games": [{"order": 3.5}]})",
        R"({"games": [{"order": 2147483648}]})",
        R"({"games": [{"order": true}]})",
        R"({"games": [{"tags": ["a", 1]}]})",
        R"({"games": [{"ratio": "1"}]})",
    };
    for (const char* text : cases) {
        EXPECT_EQ(fc::ReadJson<Document>(text), std::nullopt) << text;
    }
}

}  // namespace fc_json_test
