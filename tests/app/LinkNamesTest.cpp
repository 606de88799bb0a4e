// Every name the embedded key map, the built-in skin and the language tables
// use is one the player registers: a name nothing registers would make its
// key, button or menu item silently do nothing.
#include "CachedStream.h"
#include "Keyboard.h"
#include "Language.h"
#include "LinkCatalogue.h"
#include "MultiLog.h"
#include "StrPack.h"
#include "Streams.h"
#include "TestApp.h"
#include "UIManager.h"
#include "XMLTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Names registered only while something is open, so a player that has just
// started does not hold them; each is still in the catalogue.
const std::set<std::string> RegisteredWhileOpen = {
    // While a file is loaded: the player...
    "Player.Seek", "Player.SeekTo", "Player.Position", "Player.Duration", "Player.Title", "Player.Play",
    "Player.Pause", "Player.FrameStep", "Player.FrameBack",
    // ...its audio helper with two audio streams or more (the numbered
    // per-stream names are allowed by the catalogue's numbering)...
    "Audio.NextTrack",
    // ...and its video helper, for a file with video.
    "Video.Brightness", "Video.BrightnessUp", "Video.BrightnessDown", "Video.Contrast", "Video.ContrastUp",
    "Video.ContrastDown", "Video.Saturation", "Video.SaturationUp", "Video.SaturationDown", "Video.DecoderSettings",
    // While a DVD is loaded.
    "DVD.TitleMenu",
    // While a window is open: the skin's alert, the missing-decoder window.
    "Alert.Text", "WebRequest.Link",
};

// Language keys that caption text and are no command: texts of skin
// windows and dialogs, the messages of a load or playback that failed, and
// the headings of menus and preference pages.
bool IsCaptionOnlyKey(const std::string& Key)
{
    // ("OSD." holds the on-screen display's words.)
    for (const char* Group : {"Text.", "Info.", "Media.", "Report.", "SkinSelector.", "Load.", "Play.", "OSD."})
        if (Key.rfind(Group, 0) == 0)
            return true;
    // "Application" and "Config." with a page name head submenus and
    // preference sections; a "Config." name that is registered is checked.
    return Key == "Application" || (Key.rfind("Config.", 0) == 0 && !FindLink(Key));
}

void Walk(const TXMLNode& Node, const std::function<void(const TXMLNode&)>& Visit)
{
    for (const auto& Child : Node.Children) {
        Visit(*Child);
        Walk(*Child, Visit);
    }
}

class LinkNames : public TAppTest {
protected:
    // Name -> where it was seen.
    void Use(const std::string& Link, const std::string& Where)
    {
        const std::string Name(GetLinkName(Link));
        if (!Name.empty())
            Used.emplace(Name, Where);
    }

    std::multimap<std::string, std::string> Used;
};

TEST_F(LinkNames, KeyMapSkinAndLanguageTablesUseOnlyRegisteredNames)
{
    // The embedded key map, every section.
    TKeyboardManager Keys;
    Keys.LoadFromStream(OpenResource("Keyboard").get());
    for (const TKeyBinding& Binding : Keys.Bindings())
        Use(Binding.Right, "key map " + Binding.Section + ": " + Binding.Left);

    // The built-in skin: links of controls, menu items, macro steps.
    auto Archive = OpenResource("DefSkin");
    ASSERT_NE(Archive, nullptr);
    TCachedStream Cached(Archive.get(), 16384, 2);
    TZIPStrPack Pack(&Cached);
    auto Description = Pack.Open("interface.xml");
    ASSERT_NE(Description, nullptr);
    TXMLTree Tree;
    Tree.LoadFromStream(Description.get());
    ASSERT_NE(Tree.Root(), nullptr);
    Walk(*Tree.Root(), [&](const TXMLNode& Node) {
        // A menu item with items of its own heads a submenu: its link only
        // names its caption.
        if (SameText(Node.Name, "ITEM") && !Node.Children.empty())
            return;
        for (const TXMLAttr& Attr : Node.Attributes) {
            const bool IsLink = SameText(Attr.Name, "link") || SameText(Attr.Name, "entity") ||
                                SameText(Attr.Name, "shift_entity") || SameText(Attr.Name, "ctrl_entity") ||
                                SameText(Attr.Name, "alt_entity") ||
                                (SameText(Node.Name, "MACROS") && Attr.Name.size() > 2 && SameText(Attr.Name.substr(0, 2), "do"));
            if (IsLink && !Attr.Value.empty())
                Use(Attr.Value, "skin " + Node.Name + " " + Node.AttributeValue("id"));
        }
    });

    // The language tables: every key but the captions.
    for (const char* Table : {"LangEn", "LangRu"}) {
        TLanguageManager Language;
        Language.LoadFromStream(OpenResource(Table).get());
        for (const std::string& Line : Language.Lines()) {
            const std::string Key = Line.substr(0, Line.find('='));
            if (Key.empty() || Key.front() == '#' || IsCaptionOnlyKey(Key))
                continue;
            Use(Key, std::string("language table ") + Table);
        }
    }
    ASSERT_GT(Used.size(), 200u);

    // The player as it stands once started, with its main window shown (the
    // video control attaches and registers the video window's names).
    TTestApp App(Folder.File("valmora.ini"));
    App.LoadSettings();
    App.CreateUI();
    App.LoadResources();
    App.SetLanguage();
    App.RegisterEntities();
    App.UI->ShowWindowById("Main");
    std::set<std::string> Reported;
    for (const auto& [Name, Where] : Used) {
        const TLinkInfo* Info = FindLink(Name);
        const bool Registered = App.Entities->GetHolder(Name)->Entity != nullptr;
        const bool Known = Info && Info->Kind != TLinkKind::Reserved;
        const bool Later = Known && (RegisteredWhileOpen.count(std::string(Info->Name)) > 0 || Info->Numbered);
        if ((!Known || (!Registered && !Later)) && Reported.insert(Name).second)
            ADD_FAILURE() << Name << " (" << Where << ") is registered by nothing";
        // A name of the list must really be one that waits for something.
        if (Registered && RegisteredWhileOpen.count(Name))
            ADD_FAILURE() << Name << " is registered at start-up: take it off the list";
    }
    App.UnregisterEntities();
    App.DestroyUI();
}

}  // namespace

namespace {

// The help pages list every key of the main section of the embedded map,
// and no key the map does not have.
TEST(HelpPages, ListEveryKeyOfTheDefaultMap)
{
    TKeyboardManager Keys;
    Keys.LoadFromStream(OpenResource("Keyboard").get());
    std::multiset<std::string> Bound;
    for (const TKeyBinding& Binding : Keys.Bindings())
        if (Binding.Section == "Main")
            Bound.insert(Binding.Left);
    ASSERT_GT(Bound.size(), 60u);
    for (const char* Page : {"English.html", "Russian.html"}) {
        const std::string Text = ReadText(std::string(VALMORA_SOURCE_DIR) + "/data/Help/" + Page);
        std::multiset<std::string> Listed;
        const std::string Mark = "<tr data-key=\"";
        for (size_t At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At + 1)) {
            const size_t Start = At + Mark.size();
            const size_t End = Text.find('"', Start);
            ASSERT_NE(End, std::string::npos) << Page;
            Listed.insert(Text.substr(Start, End - Start));
            // Each row says what the key does.
            const size_t Action = Text.find("</td><td>", End);
            ASSERT_NE(Action, std::string::npos) << Page;
            EXPECT_NE(Text.compare(Action + 9, 5, "</td>"), 0) << Page << ": " << Text.substr(Start, End - Start);
        }
        EXPECT_EQ(Listed, Bound) << Page;
    }
}

}  // namespace
