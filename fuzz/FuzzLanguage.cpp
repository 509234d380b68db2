// The language document (assets/JsonData/LanguageText.json) read through LanguageText, and
// every text asked for in every language, as the screens do.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/LanguageText.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempDir.h"
#include "gameplay/Config.h"
#include "platform/text/TextResource.h"
#include "platform/text/TextUtil.h"

namespace {

// English, Korean, Japanese, traditional and simplified Chinese, and one without texts.
constexpr const char* LANGUAGES[] = {"en", "ko", "ja", "zh-TW", "zh-CN", "fr"};
// With the six languages above, these five types make 30 lookups per input.
constexpr CustomEnum::LanguageTextType TYPES[] = {
    CustomEnum::LanguageTextType::COMM_MOREGAMES, CustomEnum::LanguageTextType::COMM_ERR,
    CustomEnum::LanguageTextType::COMM_ERR_ADS, CustomEnum::LanguageTextType::SHARE_RESULT,
    CustomEnum::LanguageTextType::EXIT_GAME};

// Recreates the assets/JsonData layout under the temporary folder and points the content root
// there, so that a document written to the returned path stands in for the game's own.
std::string DocumentPath() {
    const std::filesystem::path folder =
        std::filesystem::path(fuzz::TempDir()) / "assets" / "JsonData";
    std::filesystem::create_directories(folder);
    fc::SetContentRoot(fuzz::TempDir());
    return (folder / "LanguageText.json").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Set up once, on the first input; later inputs overwrite the same file.
    static const std::string s_path = DocumentPath();
    {
        // Truncation keeps the tail of a longer earlier input out of this one. The inner scope
        // closes the stream, flushing its buffer before the texts are used.
        std::ofstream out(s_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    const LanguageText texts;
    for (const char* language : LANGUAGES) {
        // GetText receives only the type, so the language has to be set beforehand.
        fc::PhoneHost::SetLanguage(language);
        for (const CustomEnum::LanguageTextType type : TYPES) {
            const std::string text = texts.GetText(type);
            // The inner call fills {N} first, then the outer one fills {URL}; the result is
            // dropped because only the replacing is exercised.
            if (type == CustomEnum::LanguageTextType::SHARE_RESULT)
                (void)fc::ReplaceAll(fc::ReplaceAll(text, "{N}", "1,234"), "{URL}",
                                     Config::SHARE_URL);
        }
    }
    return 0;
}
