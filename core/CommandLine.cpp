/*
 * Turns an argument list into one text and back, and packs a hand-over into one text and back.
 * Writing goes through QuoteArgument, which escapes only quotes and backslashes. Reading goes
 * through ReadQuotedArgument, which undoes exactly those escapes. That shared pair is what lets
 * SplitCommandLine and SplitHandOver return the fields that JoinCommandLine and HandOverText were
 * given.
 */
#include "CommandLine.h"

#include "TextStream.h"

bool ReadQuotedArgument(std::string_view Text, size_t& Pos, std::string& Arg)
{
    Arg.clear();
    // Pos enters on the opening quote, hence the first increment. Example: for "a\"b" c from 0,
    // Arg becomes a"b and Pos ends at 6, the blank.
    for (++Pos; Pos < Text.size(); ++Pos) {
        const char C = Text[Pos];
        if (C == '"') {
            ++Pos;
            return true;
        }
        if (C == '\\' && Pos + 1 < Text.size() && (Text[Pos + 1] == '"' || Text[Pos + 1] == '\\'))
            ++Pos;
        Arg.push_back(Text[Pos]);
    }
    // The partial text is discarded and Pos is left equal to Text.size().
    Arg.clear();
    return false;
}

std::vector<std::string> SplitCommandLine(std::string_view Text)
{
    std::vector<std::string> Tokens;
    std::string Rest = TrimText(Text);
    while (!Rest.empty()) {
        std::string Token;
        if (Rest.front() == '"') {
            size_t Pos = 0;
            // Pos counts from the start of Rest. Text right after the closing quote starts the
            // next token, so "a"b gives a and b.
            if (ReadQuotedArgument(Rest, Pos, Token))
                Rest.erase(0, Pos);
            else
                Rest.erase(0, 1);  // open-ended: an empty token, the rest split as usual
        } else {
            // Outside quotes only a space ends a token.
            const size_t Blank = Rest.find(' ');
            if (Blank == std::string::npos) {
                Token = Rest;
                Rest.clear();
            } else {
                Token = Rest.substr(0, Blank);
                Rest.erase(0, Blank + 1);
            }
        }
        Rest = TrimText(Rest);
        Tokens.push_back(std::move(Token));
    }
    // The first token is the program path; an empty line gives no arguments.
    if (!Tokens.empty())
        Tokens.erase(Tokens.begin());
    return Tokens;
}

std::string QuoteArgument(const std::string& Arg, bool Always)
{
    // An empty argument is quoted, since only "" can carry it through a split.
    bool NeedsQuotes = Always || Arg.empty();
    for (const char C : Arg)
        // Splitting trims every byte up to the blank and stops at blanks.
        NeedsQuotes = NeedsQuotes || static_cast<unsigned char>(C) <= ' ' || C == '"';
    if (!NeedsQuotes)
        return Arg;
    std::string Quoted = "\"";
    for (const char C : Arg) {
        if (C == '"' || C == '\\')
            Quoted.push_back('\\');
        Quoted.push_back(C);
    }
    Quoted.push_back('"');
    return Quoted;
}

std::string JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args)
{
    std::string Line = QuoteArgument(Program);
    for (const std::string& Arg : Args)
        Line += " " + QuoteArgument(Arg);
    return Line;
}

std::string HandOverText(long long StartMs, const std::string& Folder, const std::string& CommandLine)
{
    // The folder is quoted only when a bare one would split wrongly. Example: 1500, C:\x|y and p a
    // give 1500|"C:\\x|y"|p a.
    const bool Quote = Folder.find('|') != std::string::npos || (!Folder.empty() && Folder.front() == '"');
    return std::to_string(StartMs) + "|" + (Quote ? QuoteArgument(Folder, true) : Folder) + "|" + CommandLine;
}

THandOver SplitHandOver(std::string_view Text)
{
    THandOver Fields;
    // Without any bar the whole text is the stamp and the other fields stay empty.
    const size_t FirstBar = Text.find('|');
    Fields.Stamp = std::string(Text.substr(0, FirstBar));
    if (FirstBar == std::string_view::npos)
        return Fields;
    size_t Pos = FirstBar + 1;
    if (Pos < Text.size() && Text[Pos] == '"') {
        // An unclosed quote leaves Folder empty. A closing quote not followed by a bar keeps the
        // folder that was read, with an empty command line.
        if (!ReadQuotedArgument(Text, Pos, Fields.Folder) || Pos >= Text.size() || Text[Pos] != '|')
            return Fields;
        Fields.CommandLine = std::string(Text.substr(Pos + 1));
        return Fields;
    }
    // A plain folder ends at the next bar; everything after it, bars included, is the command
    // line.
    const size_t SecondBar = Text.find('|', Pos);
    if (SecondBar == std::string_view::npos) {
        Fields.Folder = std::string(Text.substr(Pos));
        return Fields;
    }
    Fields.Folder = std::string(Text.substr(Pos, SecondBar - Pos));
    Fields.CommandLine = std::string(Text.substr(SecondBar + 1));
    return Fields;
}
