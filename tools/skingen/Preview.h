// A rough drawing of the skin's windows for the people who change it: the
// layout rules of skinned controls (position, size, anchors, alignment),
// backgrounds through the same image packs the player uses, button faces,
// slider parts, texts and bitmap fonts, with sample values in place of the
// player's. No widgets: it runs where the skin is built.
#pragma once

#include "Sheets.h"

#include <string>
#include <vector>

// Writes one PNG per WINDOW into Directory, variants of "Main" (without the
// playlist, with the full-screen panels, with playlist entries) and one per
// MENU, captioned from the language file and the key map when they are
// given. False when a file cannot be written.
bool WritePreviews(const std::string& Description, const std::vector<TSheet>& Sheets, const std::string& Directory,
                   const std::string& LanguagePath, const std::string& KeyboardPath);
