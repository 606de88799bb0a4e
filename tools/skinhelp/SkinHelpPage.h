// The skin author's help page written from tables: the elements and
// attributes a skin may use, every link name with what it does, and a
// worked example. The program's own tables are the default; tests hand in
// small ones. Missing texts are errors, never gaps in the page.
#pragma once

#include "LinkCatalogue.h"
#include "SkinVocabulary.h"

#include <map>
#include <span>
#include <string>
#include <string_view>

enum class TSkinHelpLanguage { English, Russian };

struct TSkinHelpTexts {
    // Link key (the name, with "<N>" after a numbered one) to what it does.
    std::map<std::string, std::string> LinkDoes;
    // English text to its Russian translation.
    std::map<std::string, std::string> Russian;
};

// Links: lines "Name: what it does" ("#" lines and blank lines skipped).
// Russian: blocks of a line "en: English text" and a line "ru: Russian
// text". Throws on a malformed line or a text given twice.
TSkinHelpTexts ReadSkinHelpTexts(std::string_view Links, std::string_view Russian);

struct TSkinHelpTables {
    std::span<const TSkinElement> Elements;
    std::span<const TSkinAttr* const> Common;
    std::span<const TLinkInfo> Links;
};
TSkinHelpTables ProgramSkinHelpTables();

// The key a link's description is found by.
std::string SkinHelpLinkKey(const TLinkInfo& Link);

// The whole page. Throws, naming every one of them, when a link has no
// description, a description names no link, a Russian text is missing or a
// Russian text translates nothing on the page.
std::string SkinHelpPage(TSkinHelpLanguage Language, const TSkinHelpTexts& Texts, std::string_view ExampleXml,
                         const TSkinHelpTables& Tables = ProgramSkinHelpTables());

// "English.Skins.html", "Russian.Skins.html".
std::string SkinHelpPageName(TSkinHelpLanguage Language);

// Text made safe inside HTML.
std::string HtmlEscape(std::string_view Text);
