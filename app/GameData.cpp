/*
 * Keeps the saved values as text in a map and mirrors them to the encrypted store. The constructor
 * fills the map from the store or the defaults, then writes everything back; later changes go
 * through SetValue, which updates the map first because SaveData takes its text from there.
 */
#include "app/GameData.h"

#include "app/EncryptPlayerPrefs.h"
#include "platform/text/TextUtil.h"

GameData::GameData() {
    m_defaultValue = {"1", "0", "0"};
    m_saveKey.assign(CustomEnum::GAME_DATA_KEY_NAMES.begin(),
                     CustomEnum::GAME_DATA_KEY_NAMES.end());
    for (size_t j = 0; j < m_saveKey.size(); ++j) {
        const std::string& name = m_saveKey[j];
        std::optional<std::string> v = GetData(name);
        // Defaults are matched to names by position, so there must be at least as many defaults as
        // key names.
        if (!v) v = m_defaultValue[j];
        m_dataDic.emplace(name, *v);
    }
    AllSaveData();
}

void GameData::SetValue(CustomEnum::GameDataKey saveKey, const std::string& value) {
    const std::string name = CustomEnum::ToString(saveKey);
    m_dataDic[name] = value;
    SaveData(name);
}

std::string GameData::GetValue(CustomEnum::GameDataKey saveKey) const {
    const auto it = m_dataDic.find(CustomEnum::ToString(saveKey));
    return it != m_dataDic.end() ? it->second : std::string();
}

void GameData::AllSaveData() {
    for (const std::string& name : m_saveKey) SaveData(name);
}

void GameData::SaveData(const std::string& saveKey) {
    const auto it = m_dataDic.find(saveKey);
    // Only names loaded at creation are ours to write.
    if (it == m_dataDic.end()) return;
    // Only the stored copy is normalised: for "abc" the map keeps "abc" while the store gets "0",
    // which is what the next start reads.
    EncryptPlayerPrefs::SetString(saveKey, fc::FormatInt(fc::ParseInt32(it->second).value_or(0)));
}

std::optional<std::string> GameData::GetData(const std::string& saveKey) const {
    std::optional<std::string> v = EncryptPlayerPrefs::GetString(saveKey);
    // An empty text counts as absent, so that the constructor falls back to the default.
    if (v && v->empty()) return std::nullopt;
    return v;
}
