// The saved values in memory, loaded at creation and written through on every change.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/CustomEnum.h"

/// Holds every saved value as text keyed by the names of GameDataKey. Creating it reads the
/// store, puts the default in place of each absent value and writes all values back. Owned by
/// GameManager from Init to quit; frame loop only.
class GameData final {
public:
    GameData();

    /// Sets the in-memory text (kept exactly as given) and writes the value to the store.
    void SetValue(CustomEnum::GameDataKey saveKey, const std::string& value);
    /// The in-memory text as last loaded or set (not normalised).
    std::string GetValue(CustomEnum::GameDataKey saveKey) const;
    /// Writes every value, in key order (one commit each).
    void AllSaveData();
    /// Writes one value: its text parsed as a decimal int32 (0 when it does not parse), stored
    /// as plain decimal. A name that is not a GameDataKey name writes nothing.
    void SaveData(const std::string& saveKey);
    /// The stored text of a name; nullopt when not stored, not decodable, or empty.
    std::optional<std::string> GetData(const std::string& saveKey) const;

private:
    std::vector<std::string> m_saveKey;
    std::map<std::string, std::string> m_dataDic;
    // The third default belongs to no name; kept as the saved-data layout has it.
    std::vector<std::string> m_defaultValue;
};
