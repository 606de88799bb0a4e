// "valmora --skin-check PATH": a skin author's look at a skin without
// showing it. Every WINDOW is built, every control listed, and the
// references the engine would silently let pass (missing files, unknown
// images, fonts, menus and templates, areas past their bitmap, buttons
// with too few faces) are reported.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class TSkin;
class TStreamPack;

// What the program registers at start-up, by entity name in lower case:
// the value and the largest value (both 0 for entities without a range).
struct TRegisteredValue {
    int64_t Value = 0;
    int64_t Max = 0;
};
using TRegisteredEntities = std::map<std::string, TRegisteredValue>;

struct TSkinCheckReport {
    std::vector<std::string> Controls;  // one line per control, windows in document order
    std::vector<std::string> Problems;
    // Worth a look but not necessarily wrong: a button on a 0..1 entity may
    // be a toggle that needs a second set of faces, or a plain command.
    std::vector<std::string> Notes;
};

// Checks a skin already loaded from Pack (Pack tells which named files exist).
TSkinCheckReport CheckSkin(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered);

// Loads the folder or ZIP at Path, checks it against the entities a normal
// start registers and prints the report; 0 without problems, 1 with.
int CheckSkinAt(const std::string& Path, std::ostream& Out);

// -1 when the arguments are no skin-check request; otherwise the exit code.
int RunSkinCheckCommand(int Argc, char** Argv);
