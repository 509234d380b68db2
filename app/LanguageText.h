// The game's own texts in the phone's language, from the shipped language document.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "gameplay/CustomEnum.h"

namespace JsonData {

/// The language document "JsonData/LanguageText": five lists, one text per language index.
struct LanguageJson {
    std::vector<std::string> comm_moregames;
    std::vector<std::string> comm_err;
    std::vector<std::string> comm_err_ads;
    std::vector<std::string> share_result;
    std::vector<std::string> exit_game;
};
void FromJson(const nlohmann::json& j, LanguageJson& r);

}  // namespace JsonData

/// Reads the language document once, on creation, and answers each request in the system
/// language of that moment. Owned by GameManager from Init to quit.
class LanguageText final {
public:
    LanguageText();

    /// The language index of the current system language: 1 Korean, 2 Japanese, 3 traditional
    /// Chinese, 4 simplified Chinese, 0 everything else (generic Chinese and unknown included).
    int GetLanguage() const;
    /// The text of entry `type` in the current language; the empty text when the document was
    /// missing or unreadable, or when its list for `type` has no text at that index.
    std::string GetText(CustomEnum::LanguageTextType type) const;

private:
    std::vector<std::vector<std::string>> m_textList;
};
