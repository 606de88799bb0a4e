// "valmora --skin-check PATH": the skin check (SkinChecker) against what a
// normal start registers, printed for a skin author.
#pragma once

#include "SkinChecker.h"

#include <ostream>
#include <string>

// Loads the folder or ZIP at Path, checks it against the entities a normal
// start registers and prints the report; 0 without problems, 1 with.
int CheckSkinAt(const std::string& Path, std::ostream& Out);

// -1 when the arguments are no skin-check request; otherwise the exit code.
int RunSkinCheckCommand(int Argc, char** Argv);
