// skinhelp writes the skin author's help pages, English and Russian, from
// the tables the program itself uses: the skin vocabulary the loader reads
// by (elements, attributes, defaults) and the catalogue of link names. The
// descriptions of the link names and the Russian texts come from two text
// files beside this tool; a name without a description, or a text that
// describes nothing any more, stops it with an error, so the pages cannot
// fall behind the program. With --check it compares instead of writing.
#include "SkinHelpPage.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

int Usage()
{
    std::cerr << "usage: skinhelp --links LINKS.txt --russian RUSSIAN.txt --example SKIN/interface.xml "
                 "(--out FOLDER | --check FOLDER)\n";
    return 2;
}

}  // namespace

int main(int Argc, char** Argv)
{
    std::string Links, Russian, Example, Out, Check;
    for (int I = 1; I + 1 < Argc; I += 2) {
        const std::string Arg = Argv[I];
        std::string* Target = Arg == "--links" ? &Links : Arg == "--russian" ? &Russian : Arg == "--example" ? &Example
                            : Arg == "--out" ? &Out : Arg == "--check" ? &Check : nullptr;
        if (!Target)
            return Usage();
        *Target = Argv[I + 1];
    }
    if (Links.empty() || Russian.empty() || Example.empty() || Out.empty() == Check.empty())
        return Usage();
    try {
        const TSkinHelpTexts Texts = ReadSkinHelpTexts(ReadFile(Links), ReadFile(Russian));
        const std::string ExampleXml = ReadFile(Example);
        int Differ = 0;
        for (const TSkinHelpLanguage Language : {TSkinHelpLanguage::English, TSkinHelpLanguage::Russian}) {
            const std::string Page = SkinHelpPage(Language, Texts, ExampleXml);
            const std::string Name = SkinHelpPageName(Language);
            if (!Out.empty()) {
                std::filesystem::create_directories(Out);
                std::ofstream(Out + "/" + Name, std::ios::binary) << Page;
                continue;
            }
            const std::string Path = Check + "/" + Name;
            if (!std::filesystem::exists(Path) || ReadFile(Path) != Page) {
                std::cerr << Path << " is not what skinhelp writes from the program's tables; "
                          << "rebuild it with the target skin_help_pages\n";
                ++Differ;
            }
        }
        return Differ == 0 ? 0 : 1;
    } catch (const std::exception& Error) {
        std::cerr << "skinhelp: " << Error.what() << '\n';
        return 1;
    }
}
