// Command lines as one text: how a second instance hands its arguments to
// the running one. Joining and splitting are exact inverses, so every file
// name (quotes, backslashes, blanks, newlines, any byte but NUL) arrives as
// it was given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into its arguments, dropping the first token (the
// program path). Double quotes group blanks; inside them a backslash before
// a double quote or a backslash stands for that character, any other
// backslash for itself. A quote left open yields an empty argument and the
// rest is split normally; empty arguments are kept. A quote inside an
// unquoted token is an ordinary character.
std::vector<std::string> SplitCommandLine(std::string_view Text);

// Joins a program path and its arguments so that SplitCommandLine gives the
// arguments back exactly: an argument that is empty, holds a blank, a
// control character or a double quote is quoted, with quotes and
// backslashes inside escaped.
std::string JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args);

// One argument as JoinCommandLine writes it; Always quotes it even when
// nothing in it needs quotes.
std::string QuoteArgument(const std::string& Arg, bool Always = false);
// Reads a quoted argument whose opening quote is at Text[Pos]; Pos ends
// after the closing quote. False (Pos at the end) when the quote is never
// closed.
bool ReadQuotedArgument(std::string_view Text, size_t& Pos, std::string& Arg);

// The data text of a hand-over, "start ms|folder|command line", and its
// fields read back. A folder holding a "|" (or starting with a quote) is
// written quoted like a command-line argument, so the fields split exactly.
struct THandOver {
    std::string Stamp;
    std::string Folder;
    std::string CommandLine;
};
std::string HandOverText(long long StartMs, const std::string& Folder, const std::string& CommandLine);
THandOver SplitHandOver(std::string_view Text);
