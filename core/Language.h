// The language table: every caption the program shows is looked up here by
// its key (normally an entity link). The English table is loaded first and
// the selected language laid over it, so gaps fall back to English.
#pragma once

#include "Streams.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLanguageManager {
public:
    // Key=Value entries, sorted ascending ignoring ASCII letter case.
    const std::vector<std::string>& Lines() const { return FLines; }

    void Clear() { FLines.clear(); }
    // Adds every entry of a language text over what is there; an absent
    // stream changes nothing. Text that is not UTF-8 is read as Windows-1251.
    void LoadFromStream(TStream* Stream);
    // The value of the last entry (in sorted order) whose key equals Key
    // ignoring case; "<" + Key + ">" when there is none, so gaps show.
    std::string Translate(std::string_view Key) const;
    // The value Translate gives when the table holds Key; none otherwise,
    // for texts that are better left out than shown as "<Key>".
    std::optional<std::string> Find(std::string_view Key) const;

private:
    void AddEntry(const std::string& Entry);
    std::vector<std::string> FLines;
};

// The rest of a stream as UTF-8 text: UTF-8 is kept (a leading byte-order
// mark dropped), anything else is taken as Windows-1251, the code page older
// Russian language files were written in.
std::string ReadStreamAsUtf8(TStream& Stream);
