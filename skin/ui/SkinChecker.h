// A skin author's look at a skin without showing it: every WINDOW is
// built, every control listed, and what the engine would silently let pass
// is reported: missing files, unknown images, fonts, menus and templates,
// areas past their bitmap, buttons with too few faces, numbers that are no
// numbers, links that name nothing the program can register, and a
// description that is not well formed. The program runs the same check on
// a skin before it is applied.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TEntityManager;
class TSkin;
class TStreamPack;

// What the program has registered, by entity name in lower case: the value
// and the largest value (both 0 for entities without a range). Names the
// program registers only at times (the player's) come from the catalogue
// of link names.
struct TRegisteredValue {
    int64_t Value = 0;
    int64_t Max = 0;
};
using TRegisteredEntities = std::map<std::string, TRegisteredValue>;

// What Entities holds now, as the check takes it.
TRegisteredEntities RegisteredEntities(const TEntityManager& Entities);

struct TSkinCheckReport {
    std::vector<std::string> Controls;  // one line per control, windows in document order
    std::vector<std::string> Problems;
    // Worth a look but not necessarily wrong: a button on a 0..1 entity may
    // be a toggle that needs a second set of faces, or a plain command.
    std::vector<std::string> Notes;
    // Why the skin cannot be used at all (no description, not well formed,
    // no windows, no window "Main" that builds); empty when it can.
    std::string Unusable;
    // IMAGE files that are missing or no readable picture; a skin saved
    // while one is being written shows placeholders where they go.
    std::vector<std::string> UnreadableImages;
};

// Checks a skin already loaded from Pack (Pack tells which named files exist).
TSkinCheckReport CheckSkin(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered);
