// Every link name the program can register, with its kind and the part of
// the program that registers it. Skins, the key map, menus and language
// tables address the program only through these names; one list lets
// "--skin-check" and the tests tell a misspelt link from a real one, also
// for names that exist only while something is loaded (the player's names
// only while a file is open, "Alert.Text" only while an alert shows).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class TLinkKind : uint8_t {
    Command,   // a value entity 0..0 whose handler does the work
    Toggle,    // a value entity with states 0 and 1
    Range,     // a value entity with a range of values
    Text,      // a text entity; the link's parameter is its text
    Object,    // another kind of entity (the playlist, the video window)
    Reserved,  // used by default maps or skins, registered by nothing: does nothing
};

struct TLinkInfo {
    std::string_view Name;
    TLinkKind Kind;
    // The largest value a button linked to it can show a state for (0 for
    // commands and texts, 1 for toggles).
    int64_t MaxState;
    std::string_view Owner;
    // Registered once per stream with the stream number appended ("Audio.Volume0").
    bool Numbered = false;
};

std::span<const TLinkInfo> LinkCatalogue();

// The entry of Link: its name before any "(" compared ignoring case; a
// numbered name matches with its digits ("Audio.Mute1"). None for a name
// nothing in the program registers or knows.
const TLinkInfo* FindLink(std::string_view Link);

std::string_view LinkKindName(TLinkKind Kind);
