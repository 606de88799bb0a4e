// Command lines as one text: how a second instance hands its arguments to
// the running one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into its arguments, dropping the first token (the
// program path). Double quotes group blanks; a quote left open yields an
// empty argument and the rest is split normally; empty arguments are kept.
std::vector<std::string> SplitCommandLine(std::string_view Text);

// Joins a program path and its arguments so that SplitCommandLine gives the
// arguments back: arguments that are empty or hold blanks are quoted.
std::string JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args);
