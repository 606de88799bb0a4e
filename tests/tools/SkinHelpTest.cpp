/*
 * Tests the skin help generator on a tiny vocabulary. It checks the English page's rows and HTML
 * escaping, and the errors raised when link descriptions and the link table disagree. It also
 * builds a Russian page from the translations the generator itself asks for, and checks that both
 * text files are parsed strictly. ReadSkinHelpTexts turns the link text and the Russian text into
 * TSkinHelpTexts, which SkinHelpPage combines with a language, a sample skin and the tables.
 */
#include "SkinHelpPage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A vocabulary of one element with one attribute, one common attribute and
// two links, one of them numbered.
constexpr TSkinAttr Knob{"Knob", "3,4", "Where the <knob> sits.", 3, 4};
constexpr TSkinAttr Tag{"id", "none", "Its name."};
constexpr const TSkinAttr* DialAttrs[] = {&Knob};
constexpr const TSkinAttr* Common[] = {&Tag};
constexpr TSkinElement Elements[] = {{"DIAL", TSkinPlace::Control, "A dial.", true, DialAttrs}};
constexpr TLinkInfo Links[] = {
    {"Dial.Turn", TLinkKind::Command, 0, "dial"},
    {"Dial.Level", TLinkKind::Range, 100, "dial, per dial", true},
};
constexpr TSkinHelpTables Small{Elements, Common, Links};

// Holds a comment line and one description per link; the ampersand checks escaping on the page.
const char* LinkText = "# links\nDial.Turn: Turns the dial & more.\nDial.Level<N>: The level of dial N.\n";

std::string PageOf(TSkinHelpLanguage Language, const TSkinHelpTexts& Texts)
{
    // The sample skin's quotes and angle brackets must come out escaped inside the page's pre
    // block.
    return SkinHelpPage(Language, Texts, "<SKIN a=\"1\"/>", Small);
}

// Every English text of the small page, each given a Russian one.
std::string RussianFor(const TSkinHelpTexts& Texts)
{
    std::string Russian;
    // The generator names what it lacks; that list is the translation to write.
    try {
        // With no translations the generator throws, and its message carries one "no Russian text
        // for:" line per missing text; if it does not throw, the result stays empty.
        SkinHelpPage(TSkinHelpLanguage::Russian, Texts, "<SKIN/>", Small);
    } catch (const std::runtime_error& Error) {
        std::string Text = Error.what();
        const std::string Marker = "\n  no Russian text for: ";
        // Each search restarts one past the last match, so every marker is read once; if the last
        // line has no newline, find returns npos and substr then takes the rest of the message.
        for (size_t At = Text.find(Marker); At != std::string::npos; At = Text.find(Marker, At + 1)) {
            const size_t Start = At + Marker.size();
            const std::string English = Text.substr(Start, Text.find('\n', Start) - Start);
            // Example: the text "Its name." becomes the pair "en: Its name." and "ru: RU[Its
            // name.]", so translated output is easy to spot on the page.
            Russian += "en: " + English + "\nru: RU[" + English + "]\n";
        }
    }
    return Russian;
}

}  // namespace

TEST(SkinHelp, PageListsElementsAttributesDefaultsAndLinksEscaped)
{
    const TSkinHelpTexts Texts = ReadSkinHelpTexts(LinkText, "");
    const std::string Page = PageOf(TSkinHelpLanguage::English, Texts);
    for (const char* Expected : {
             "<tr><td><a href=\"#el-DIAL\"><code>DIAL</code></a></td><td>inside a window or template</td><td>A dial.</td></tr>",
             "<tr id=\"attr-Knob\"><td><code>Knob</code></td><td>3,4</td><td>Where the &lt;knob&gt; sits.</td></tr>",
             "<tr id=\"attr-id\"><td><code>id</code></td><td>none</td><td>Its name.</td></tr>",
             "<tr><td><code>Dial.Turn</code></td><td>command</td><td>dial</td><td>Turns the dial &amp; more.</td></tr>",
             "<code>Dial.Level0</code>, <code>Dial.Level1</code>, &hellip;</td><td>range</td>",
             "It takes the attributes of every control as well.",
             "<pre>&lt;SKIN a=&quot;1&quot;/&gt;</pre>",
             "<a href=\"English.html\">",
         })
        EXPECT_NE(Page.find(Expected), std::string::npos) << Expected << "\n" << Page;
}

TEST(SkinHelp, LinksAndTextsMustMatchTheTables)
{
    struct TCase {
        const char* What;
        const char* Links;
        const char* Error;  // part of the message
    };
    const TCase Cases[] = {
        {"a link without a description", "Dial.Turn: Turns.\n", "link without a description: Dial.Level<N>"},
        {"a description of nothing", "Dial.Turn: T.\nDial.Level<N>: L.\nDial.Gone: G.\n",
         "description of a link the catalogue does not have: Dial.Gone"},
    };
    for (const TCase& Case : Cases) {
        try {
            PageOf(TSkinHelpLanguage::English, ReadSkinHelpTexts(Case.Links, ""));
            ADD_FAILURE() << Case.What << ": no error";
        } catch (const std::runtime_error& Error) {
            EXPECT_NE(std::string(Error.what()).find(Case.Error), std::string::npos) << Case.What << ": " << Error.what();
        }
    }
}

TEST(SkinHelp, RussianPageTranslatesEveryTextAndKeepsNames)
{
    TSkinHelpTexts Texts = ReadSkinHelpTexts(LinkText, "");
    const std::string Russian = RussianFor(Texts);
    // Rereading with the generated pairs gives a text set the Russian page accepts, while names,
    // defaults and escaping stay as in English.
    Texts = ReadSkinHelpTexts(LinkText, Russian);
    const std::string Page = PageOf(TSkinHelpLanguage::Russian, Texts);
    EXPECT_NE(Page.find("<html lang=\"ru\">"), std::string::npos);
    EXPECT_NE(Page.find("<td><code>Knob</code></td><td>3,4</td><td>RU[Where the &lt;knob&gt; sits.]</td>"),
              std::string::npos) << Page;
    EXPECT_NE(Page.find("<td>RU[Turns the dial &amp; more.]</td>"), std::string::npos);
    EXPECT_NE(Page.find("<a href=\"Russian.html\">"), std::string::npos);

    // A Russian text the page no longer says is an error too.
    Texts = ReadSkinHelpTexts(LinkText, Russian + "en: Something long gone.\nru: RU\n");
    EXPECT_THROW(PageOf(TSkinHelpLanguage::Russian, Texts), std::runtime_error);
}

TEST(SkinHelp, TextFilesAreReadStrictly)
{
    // Each row is a link text and a Russian text: a line without a colon, a repeated link, an
    // English line without its Russian, a Russian line without English, one English text twice,
    // and a line that is neither.
    const char* Bad[][2] = {
        {"Dial.Turn has no colon\n", ""},
        {"A: one\nA: twice\n", ""},
        {"", "en: Only English\n"},
        {"", "ru: Only Russian\n"},
        {"", "en: A\nru: B\nen: A\nru: C\n"},
        {"", "neither\n"},
    };
    for (const auto& [Links, Russian] : Bad)
        EXPECT_THROW(ReadSkinHelpTexts(Links, Russian), std::runtime_error) << Links << "|" << Russian;
    // Blank and '#' lines are skipped, and only the first colon splits a link line, so "x: y"
    // survives whole.
    const TSkinHelpTexts Good = ReadSkinHelpTexts("\n# a note\nA.B: x: y\n", "# note\nen: One\nru: Один\n");
    EXPECT_EQ(Good.LinkDoes.at("A.B"), "x: y");
    EXPECT_EQ(Good.Russian.at("One"), "Один");
}
