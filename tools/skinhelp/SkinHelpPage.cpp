/*
 * Builds the skin author's HTML help page, in English or Russian, from the element, attribute and
 * link tables, and parses the two text files that feed it. ReadSkinHelpTexts turns the links file
 * and the Russian file into two maps. SkinHelpPage then streams the page, passing every visible
 * text through a TWords object, which translates it, escapes it for HTML and records which keys
 * were asked for. Only after the whole page is written does TWords::Errors compare what was asked
 * for with what the texts hold, and any mismatch becomes an exception instead of a page.
 */
#include "SkinHelpPage.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Strips spaces, tabs and carriage returns from both ends, so lines of a file with CRLF endings
// lose their '\r'; newlines need no stripping because Lines splits on them first.
std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t' || Text.front() == '\r'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
        Text.remove_suffix(1);
    return Text;
}

// Splits on '\n' and drops the newline itself; "a\n\nb\n" gives "a", "" and "b", with no empty
// last line after the final newline. The views point into Text, so the source string must outlive
// the result.
std::vector<std::string_view> Lines(std::string_view Text)
{
    std::vector<std::string_view> Result;
    while (!Text.empty()) {
        const size_t End = Text.find('\n');
        Result.push_back(Text.substr(0, End));
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    }
    return Result;
}

// Texts of one page: English as it stands, Russian through the table,
// every text asked for remembered so that unused ones can be told.
class TWords {
public:
    // Only a reference to Texts is kept, so the texts must outlive this object.
    TWords(TSkinHelpLanguage Language, const TSkinHelpTexts& Texts) : FLanguage(Language), FTexts(Texts) {}

    std::string operator()(std::string_view English)
    {
        // Numbers and names need no translation.
        const bool Words = std::any_of(English.begin(), English.end(), [](char C) { return C >= 'a' && C <= 'z'; });
        // On the English page nothing is recorded at all, which is why Errors checks unused
        // Russian texts only for the Russian page.
        if (FLanguage == TSkinHelpLanguage::English || !Words)
            return std::string(English);
        const std::string Key(English);
        // Marked as used before the lookup, so a found text counts as used and Errors can tell
        // which Russian entries the page never asked for.
        FUsed.insert(Key);
        const auto It = FTexts.Russian.find(Key);
        if (It == FTexts.Russian.end()) {
            FMissing.insert(Key);
            // A missing translation falls back to the English text, so the page goes on being
            // built and every gap is reported together at the end.
            return Key;
        }
        return It->second;
    }
    // Translates first and escapes afterwards, so the keys in the Russian file are the plain
    // English texts, with "&" and "<" as they are, not their entities.
    std::string Html(std::string_view English) { return HtmlEscape((*this)(English)); }

    // Looks the link up by SkinHelpLinkKey, so a numbered link X is found as "X<N>". A missing
    // description gives an empty cell and is recorded. A found one still goes through Html, so on
    // the Russian page the description needs its own "en:"/"ru:" pair too.
    std::string LinkDoes(const TLinkInfo& Link)
    {
        const std::string Key = SkinHelpLinkKey(Link);
        FLinksUsed.insert(Key);
        const auto It = FTexts.LinkDoes.find(Key);
        if (It == FTexts.LinkDoes.end()) {
            FMissingLinks.insert(Key);
            return std::string();
        }
        return Html(It->second);
    }

    // Everything the texts lack or have too many of, or nothing.
    std::string Errors() const
    {
        std::string Text;
        for (const std::string& Key : FMissingLinks)
            Text += "\n  link without a description: " + Key;
        // Runs for both languages, since both pages list every link of the catalogue.
        for (const auto& [Key, Does] : FTexts.LinkDoes)
            if (!FLinksUsed.contains(Key))
                Text += "\n  description of a link the catalogue does not have: " + Key;
        for (const std::string& Key : FMissing)
            Text += "\n  no Russian text for: " + Key;
        // Without this guard, every Russian entry would be reported on the English page, where
        // FUsed stays empty.
        if (FLanguage == TSkinHelpLanguage::Russian)
            for (const auto& [Key, Russian] : FTexts.Russian)
                if (!FUsed.contains(Key))
                    Text += "\n  Russian text of something the page does not say: " + Key;
        return Text;
    }

private:
    TSkinHelpLanguage FLanguage;
    const TSkinHelpTexts& FTexts;
    // Sets keep each key once and in sorted order, so a text asked for many times appears once in
    // the error list, and the list reads alphabetically.
    std::set<std::string> FUsed, FMissing, FLinksUsed, FMissingLinks;
};

// The returned strings go through W.Html, so each one is also a key that the Russian file must
// translate.
std::string_view PlaceName(TSkinPlace Place)
{
    switch (Place) {
    case TSkinPlace::Resource: return "beside the windows, in the root";
    case TSkinPlace::Part: return "inside a resource";
    case TSkinPlace::Window: return "in the root";
    case TSkinPlace::Control: return "inside a window or template";
    }
    return "";
}

// Like PlaceName, every meaning here is English text that W translates; a kind added to the enum
// but not to this switch gets the empty string.
std::string_view KindMeaning(TLinkKind Kind)
{
    switch (Kind) {
    case TLinkKind::Command: return "a button runs it; it has no value to show";
    case TLinkKind::Toggle: return "a value of 0 or 1: a button shows its second set of faces for 1";
    case TLinkKind::Range: return "a value between a least and a largest one, for a slider";
    case TLinkKind::Text: return "a text, shown by TEXT; the part in parentheses is handed to it";
    case TLinkKind::Object: return "an object a control of the player binds to";
    case TLinkKind::Reserved: return "known, but does nothing in this program";
    }
    return "";
}

// Attribute names are escaped but never translated, and each row gets an "attr-" id to link to;
// defaults without lowercase letters, such as "0", pass through untranslated.
void AttributeRows(std::ostringstream& Out, TWords& W, std::span<const TSkinAttr* const> Attributes)
{
    Out << "<table>\n<tr><th>" << W.Html("Attribute") << "</th><th>" << W.Html("When absent") << "</th><th>"
        << W.Html("Meaning") << "</th></tr>\n";
    for (const TSkinAttr* Attr : Attributes)
        Out << "<tr id=\"attr-" << HtmlEscape(Attr->Name) << "\"><td><code>" << HtmlEscape(Attr->Name)
            << "</code></td><td>" << W.Html(Attr->Default) << "</td><td>" << W.Html(Attr->Meaning) << "</td></tr>\n";
    Out << "</table>\n";
}

}  // namespace

// Only the four characters below are replaced; single quotes pass unchanged, and every attribute
// this page writes is in double quotes.
std::string HtmlEscape(std::string_view Text)
{
    std::string Result;
    Result.reserve(Text.size());
    for (const char C : Text) {
        switch (C) {
        case '&': Result += "&amp;"; break;
        case '<': Result += "&lt;"; break;
        case '>': Result += "&gt;"; break;
        case '"': Result += "&quot;"; break;
        default: Result += C;
        }
    }
    return Result;
}

TSkinHelpTexts ReadSkinHelpTexts(std::string_view Links, std::string_view Russian)
{
    TSkinHelpTexts Texts;
    // Counts every physical line, skipped ones included, so the numbers in error messages match
    // the file.
    int Number = 0;
    for (std::string_view Line : Lines(Links)) {
        ++Number;
        Line = Trim(Line);
        if (Line.empty() || Line.front() == '#')
            continue;
        // Splits at the first ": ", so a description may contain further colons; a line "Name:"
        // with nothing after it has no ": " left once trimmed, and it throws.
        const size_t Colon = Line.find(": ");
        if (Colon == std::string_view::npos)
            throw std::runtime_error("links line " + std::to_string(Number) + " is not \"Name: what it does\"");
        const std::string Key(Trim(Line.substr(0, Colon)));
        // emplace returns false for a key already present, which turns a second description of the
        // same name into an error.
        if (!Texts.LinkDoes.emplace(Key, std::string(Trim(Line.substr(Colon + 2)))).second)
            throw std::runtime_error("links line " + std::to_string(Number) + ": " + Key + " is described twice");
    }
    Number = 0;
    // Holds the English text waiting for its "ru: " line; an empty string means none is waiting.
    std::string English;
    for (std::string_view Line : Lines(Russian)) {
        ++Number;
        Line = Trim(Line);
        if (Line.empty() || Line.front() == '#')
            continue;
        const std::string Where = "Russian line " + std::to_string(Number);
        // The line is already trimmed, so a bare "en: " becomes "en:", fails both prefix tests and
        // throws at the else branch.
        if (Line.substr(0, 4) == "en: ") {
            if (!English.empty())
                throw std::runtime_error(Where + ": the text before it has no \"ru: \" line");
            English = std::string(Line.substr(4));
        } else if (Line.substr(0, 4) == "ru: ") {
            if (English.empty())
                throw std::runtime_error(Where + ": \"ru: \" without an \"en: \" line before it");
            // The first translation of a text is kept; a second one for the same English text
            // throws instead of replacing it.
            if (!Texts.Russian.emplace(English, std::string(Line.substr(4))).second)
                throw std::runtime_error(Where + ": \"" + English + "\" is translated twice");
            English.clear();
        } else {
            throw std::runtime_error(Where + " begins with neither \"en: \" nor \"ru: \"");
        }
    }
    // A file that ends after an "en: " line leaves English set, and its missing translation is
    // reported here.
    if (!English.empty())
        throw std::runtime_error("the last Russian text is missing for \"" + English + "\"");
    return Texts;
}

TSkinHelpTables ProgramSkinHelpTables()
{
    return {SkinElements(), CommonSkinAttributes(), LinkCatalogue()};
}

// A numbered link X gets the key "X<N>", the same form the links file uses for it.
std::string SkinHelpLinkKey(const TLinkInfo& Link)
{
    return std::string(Link.Name) + (Link.Numbered ? "<N>" : "");
}

std::string SkinHelpPageName(TSkinHelpLanguage Language)
{
    return Language == TSkinHelpLanguage::English ? "English.Skins.html" : "Russian.Skins.html";
}

std::string SkinHelpPage(TSkinHelpLanguage Language, const TSkinHelpTexts& Texts, std::string_view ExampleXml,
                         const TSkinHelpTables& Tables)
{
    // Every translated text on the page must go through W, or Errors cannot count it as used or
    // missing.
    TWords W(Language, Texts);
    const bool English = Language == TSkinHelpLanguage::English;
    std::ostringstream Out;
    Out << "<!DOCTYPE html>\n<html lang=\"" << (English ? "en" : "ru") << "\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<!-- Written by tools/skinhelp from the program's tables: change those, not this page. -->\n"
        << "<title>" << W.Html("Valmora Media Player: making skins") << "</title>\n"
        << "<style>\n"
           "  body { font: 15px/1.5 \"DejaVu Sans\", sans-serif; color: #222; max-width: 56em; margin: 2em auto; padding: 0 1em; }\n"
           "  h1 { color: #4b3fb8; border-bottom: 2px solid #4b3fb8; padding-bottom: .2em; }\n"
           "  h2 { color: #4b3fb8; margin-top: 1.8em; }\n"
           "  h3 { margin-top: 1.4em; }\n"
           "  table { border-collapse: collapse; width: 100%; margin: .5em 0 1em; }\n"
           "  th, td { text-align: left; padding: .25em .6em; border-bottom: 1px solid #ddd; vertical-align: top; }\n"
           "  th { background: #eeecfb; }\n"
           "  code { font-family: \"DejaVu Sans Mono\", monospace; font-size: 90%; }\n"
           "  pre { background: #f6f6f6; border-left: 3px solid #4b3fb8; padding: .6em 1em; overflow-x: auto; font-size: 85%; }\n"
           "</style>\n</head>\n<body>\n";
    Out << "<h1>" << W.Html("Making skins") << "</h1>\n";
    // Links back to the general help page of the same language.
    Out << "<p><a href=\"" << (English ? "English.html" : "Russian.html") << "\">" << W.Html("Back to the help")
        << "</a></p>\n";
    Out << "<p>" << W.Html("A skin is a folder, or a ZIP archive of one, in the player's Skins folder. It holds "
                           "interface.xml, which describes the windows, and the pictures it names. The root element "
                           "may have any name; its attributes are not read. Resources (colours, fonts, images, menus, "
                           "macros, templates) stand in the root beside the windows. Element and attribute names, "
                           "ids and link names are matched ignoring letter case.")
        << "</p>\n";
    Out << "<p>" << W.Html("Two commands help while you work on a skin:") << "</p>\n<pre>valmora --skin-check "
        << W.Html("FOLDER") << "\nvalmora --skin-dev " << W.Html("FOLDER") << "</pre>\n<p>"
        << W.Html("The first lists every control the skin builds and everything the player would pass over in "
                  "silence: missing pictures, unknown images, fonts and menus, areas beyond their picture, buttons "
                  "with too few faces, numbers that are no numbers, link names that name nothing. The second wears "
                  "the skin and applies it again a moment after any of its files is saved, keeping the windows where "
                  "they are and the music playing; when the description is broken, the skin on the screen stays and "
                  "the findings, with the line of the fault, are printed in the terminal.")
        << "</p>\n";
    Out << "<p>" << W.Html("Numbers come in pairs separated by a comma (\"10,20\"); a number that is missing or no "
                           "number takes the default. Colours are #RRGGBB, the id of a COLOR, or one of the 16 names "
                           "Black, Maroon, Green, Olive, Navy, Purple, Teal, Gray, Silver, Red, Lime, Yellow, Blue, "
                           "Fuchsia, Aqua and White. A picture reference is an IMAGE id, or the id and an AREA id "
                           "joined by a point (\"Buttons.Play\").")
        << "</p>\n";

    Out << "<h2 id=\"elements\">" << W.Html("Elements") << "</h2>\n<table>\n<tr><th>" << W.Html("Element")
        << "</th><th>" << W.Html("Where") << "</th><th>" << W.Html("Meaning") << "</th></tr>\n";
    for (const TSkinElement& Element : Tables.Elements)
        Out << "<tr><td><a href=\"#el-" << HtmlEscape(Element.Name) << "\"><code>" << HtmlEscape(Element.Name)
            << "</code></a></td><td>" << W.Html(PlaceName(Element.Place)) << "</td><td>" << W.Html(Element.Meaning)
            << "</td></tr>\n";
    Out << "</table>\n";

    Out << "<h2 id=\"common\">" << W.Html("Attributes of every control") << "</h2>\n<p>"
        << W.Html("Windows, templates and every control inside a window take these:") << "</p>\n";
    AttributeRows(Out, W, Tables.Common);

    Out << "<h2 id=\"attributes\">" << W.Html("Attributes of each element") << "</h2>\n";
    for (const TSkinElement& Element : Tables.Elements) {
        Out << "<h3 id=\"el-" << HtmlEscape(Element.Name) << "\"><code>" << HtmlEscape(Element.Name)
            << "</code></h3>\n<p>" << W.Html(Element.Meaning);
        if (Element.Common)
            Out << ' ' << W.Html("It takes the attributes of every control as well.");
        Out << "</p>\n";
        if (!Element.Attributes.empty())
            AttributeRows(Out, W, Element.Attributes);
    }

    Out << "<h2 id=\"links\">" << W.Html("Link names") << "</h2>\n<p>"
        << W.Html("A control's Link (and a menu item's, a macro's, a shift button's Entity) names one of these. "
                  "Text in parentheses after the name is its parameter, as in PlayList.Load(Next). Names that the "
                  "player registers only at times, such as the player's while a file is loaded, leave the control "
                  "disabled until then.")
        << "</p>\n<table>\n<tr><th>" << W.Html("Kind") << "</th><th>" << W.Html("Meaning") << "</th></tr>\n";
    for (const TLinkKind Kind : {TLinkKind::Command, TLinkKind::Toggle, TLinkKind::Range, TLinkKind::Text,
                                 TLinkKind::Object, TLinkKind::Reserved})
        Out << "<tr><td>" << W.Html(LinkKindName(Kind)) << "</td><td>" << W.Html(KindMeaning(Kind)) << "</td></tr>\n";
    Out << "</table>\n<table>\n<tr><th>" << W.Html("Link name") << "</th><th>" << W.Html("Kind") << "</th><th>"
        << W.Html("Registered by") << "</th><th>" << W.Html("What it does") << "</th></tr>\n";
    // A numbered link is shown as its name with 0, then 1, then an ellipsis, while its description
    // is found under the single "<N>" key.
    for (const TLinkInfo& Link : Tables.Links) {
        Out << "<tr><td><code>" << HtmlEscape(Link.Name);
        if (Link.Numbered)
            Out << "0</code>, <code>" << HtmlEscape(Link.Name) << "1</code>, &hellip;";
        else
            Out << "</code>";
        Out << "</td><td>" << W.Html(LinkKindName(Link.Kind)) << "</td><td>" << W.Html(Link.Owner) << "</td><td>"
            << W.LinkDoes(Link) << "</td></tr>\n";
    }
    Out << "</table>\n";

    // The example description is escaped but not translated, so it is the same on both pages.
    Out << "<h2 id=\"example\">" << W.Html("A worked example") << "</h2>\n<p>"
        << W.Html("The skin Example that comes with the player (Skins/Example) is small enough to read in one go: "
                  "one window with a title bar, the film, a seek slider, buttons for the previous entry, play and "
                  "pause and the next entry, the time and a volume slider. Copy its folder, rename it and change it "
                  "under valmora --skin-dev. Its description:")
        << "</p>\n<pre>" << HtmlEscape(ExampleXml) << "</pre>\n";
    Out << "</body>\n</html>\n";

    // Checked only once the whole page is built, so the message names every problem from every
    // section at once.
    if (const std::string Errors = W.Errors(); !Errors.empty())
        throw std::runtime_error("the " + SkinHelpPageName(Language) + " page cannot be written:" + Errors);
    return Out.str();
}
