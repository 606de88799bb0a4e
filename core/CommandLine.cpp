#include "CommandLine.h"

#include "TextStream.h"

std::vector<std::string> SplitCommandLine(std::string_view Text)
{
    std::vector<std::string> Tokens;
    std::string Rest = TrimText(Text);
    while (!Rest.empty()) {
        std::string Token;
        if (Rest.front() == '"') {
            Rest.erase(0, 1);
            const size_t Close = Rest.find('"');
            if (Close != std::string::npos) {
                Token = Rest.substr(0, Close);
                Rest.erase(0, Close + 1);
            }
        } else {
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
    if (!Tokens.empty())
        Tokens.erase(Tokens.begin());
    return Tokens;
}

std::string JoinCommandLine(const std::string& Program, const std::vector<std::string>& Args)
{
    auto Quoted = [](const std::string& Arg) {
        const bool NeedsQuotes = Arg.empty() || Arg.find_first_of(" \t\r\n") != std::string::npos;
        return NeedsQuotes ? "\"" + Arg + "\"" : Arg;
    };
    std::string Line = Quoted(Program);
    for (const std::string& Arg : Args)
        Line += " " + Quoted(Arg);
    return Line;
}
