// The settings store: one flat list of "Section.Key=Value" lines, filled
// from the built-in defaults and overlaid by the user's INI file.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <string>
#include <vector>

class TAdvancedINIFile {
public:
    // Key=Value lines; Key is the full Section.Key name, compared with case.
    std::vector<std::string> Lines;

    // The value of the last line with this key. An empty result writes the
    // key with an empty value, so every key ever read is saved.
    std::string ReadString(const std::string& Key);
    void WriteString(const std::string& Key, const std::string& Value);
    bool ReadBool(const std::string& Key) { return ReadString(Key) == "1"; }
    int32_t ReadInteger(const std::string& Key);
    void WriteInteger(const std::string& Key, int32_t Value) { WriteString(Key, std::to_string(Value)); }

    // Writes each entry of an INI text into the store; absent Stream does nothing.
    void OverloadFromStream(TStream* Stream);
    // Writes the store, sorted ignoring case, as INI text; the old file is
    // replaced only once the new one is complete. False on failure (logged).
    bool SaveToFile(const std::string& Path);
    // The text SaveToFile writes (sorts Lines as a side effect).
    std::string SavedText();

private:
    // Index of the last line whose key is Key, or -1.
    ptrdiff_t FindLast(const std::string& Key) const;
};
