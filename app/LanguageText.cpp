/*
 * Looks up the game's texts by entry and language. The constructor loads the JSON document into a
 * record and moves its five lists into m_textList; GetText then picks a list by the entry type and
 * a text by the index from GetLanguage. If loading fails the table stays empty, and every lookup
 * gives an empty text.
 */
#include "app/LanguageText.h"

#include <optional>

#include "platform/host/PhoneHost.h"
#include "platform/text/Json.h"
#include "platform/text/TextResource.h"

namespace JsonData {

void FromJson(const nlohmann::json& j, LanguageJson& r) {
    fc::JsonField(j, "comm_moregames", r.comm_moregames);
    fc::JsonField(j, "comm_err", r.comm_err);
    fc::JsonField(j, "comm_err_ads", r.comm_err_ads);
    fc::JsonField(j, "share_result", r.share_result);
    fc::JsonField(j, "exit_game", r.exit_game);
}

}  // namespace JsonData

LanguageText::LanguageText() {
    const std::optional<std::string> text = fc::LoadTextResource("JsonData/LanguageText");
    if (!text) return;
    // A document that does not read as the record counts as missing.
    std::optional<JsonData::LanguageJson> doc = fc::ReadJson<JsonData::LanguageJson>(*text);
    if (!doc) return;
    // The order of these pushes is the lookup key: GetText uses the numeric value of
    // LanguageTextType as the position, so a new entry must take the same place in both.
    m_textList.push_back(std::move(doc->comm_moregames));
    m_textList.push_back(std::move(doc->comm_err));
    m_textList.push_back(std::move(doc->comm_err_ads));
    m_textList.push_back(std::move(doc->share_result));
    m_textList.push_back(std::move(doc->exit_game));
}

// The numbers are positions within each list of the document, so the texts there must follow this
// order.
int LanguageText::GetLanguage() const {
    switch (fc::PhoneHost::Language()) {
        case fc::SystemLanguage::Korean:
            return 1;
        case fc::SystemLanguage::Japanese:
            return 2;
        case fc::SystemLanguage::ChineseTraditional:
            return 3;
        case fc::SystemLanguage::ChineseSimplified:
            return 4;
        default:
            return 0;  // generic Chinese and unknown included
    }
}

// The language is asked for on each call, so a changed system language shows at the next lookup.
// Type value 1 in Japanese gives m_textList[1][2], the third text of comm_err.
std::string LanguageText::GetText(CustomEnum::LanguageTextType type) const {
    if (m_textList.empty()) return {};
    const auto entry = static_cast<size_t>(type);
    const auto language = static_cast<size_t>(GetLanguage());
    // A short list or a missing member gives no words rather than a crash.
    if (entry >= m_textList.size() || language >= m_textList[entry].size()) return {};
    return m_textList[entry][language];
}
