#include "SkinCheck.h"

#include "AppManager.h"
#include "Entities.h"
#include "MultiLog.h"
#include "PListView.h"
#include "Paths.h"
#include "Skin.h"
#include "SkinRes.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "TextUtils.h"
#include "Streams.h"
#include "UIManager.h"
#include "VodaCtl.h"
#include "XMLTree.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

class TChecker {
public:
    TChecker(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered)
        : FSkin(Skin), FPack(Pack), FRegistered(Registered), FRes(*Skin.Resources)
    {
    }

    TSkinCheckReport Run()
    {
        const TXMLNode* Root = FSkin.Tree->Root();
        if (!Root) {
            Problem("interface.xml is missing or unreadable: the skin has no windows");
            return std::move(FReport);
        }
        CheckResources(*Root);
        bool AnyWindow = false;
        for (const auto& Child : Root->Children) {
            if (!SameText(Child->Name, "WINDOW"))
                continue;
            AnyWindow = true;
            const std::string Id = Child->AttributeValue("id");
            if (Id.empty()) {
                Problem("a WINDOW has no id: the program can never open it");
                continue;
            }
            CheckElements(*Child, "window " + Id, 0);
            std::unique_ptr<TSkinWindow> Window = FSkin.CreateWindowById(Id);
            if (!Window) {
                Problem("window " + Id + ": could not be built");
                continue;
            }
            ListControl(*Window, *Child, nullptr, Id, 0);
        }
        if (!AnyWindow)
            Problem("the skin has no WINDOW");
        return std::move(FReport);
    }

private:
    void Problem(std::string Text) { FReport.Problems.push_back(std::move(Text)); }

    TRegisteredEntities::const_iterator FindEntity(std::string_view Link) const
    {
        return FRegistered.find(LowerText(GetLinkName(Link)));
    }

    // ---- resources declared beside the windows
    void CheckResources(const TXMLNode& Root)
    {
        for (const auto& Child : Root.Children) {
            const std::string Id = Child->AttributeValue("id");
            if (SameText(Child->Name, "IMAGE")) {
                CheckImage(*Child, Id);
            } else if (SameText(Child->Name, "FONT")) {
                if (!SameText(Child->AttributeValue("Type"), "System"))
                    CheckImageRef(Child->AttributeValue("Pattern"), "FONT " + Id + " Pattern", false);
            } else if (SameText(Child->Name, "MENU") || SameText(Child->Name, "COLOR") ||
                       SameText(Child->Name, "MACROS") || SameText(Child->Name, "TGROUP")) {
                if (Id.empty())
                    Problem(Child->Name + " without an id: nothing can refer to it");
                if (SameText(Child->Name, "TGROUP"))
                    CheckElements(*Child, "TGROUP " + Id, 0);
            }
        }
    }

    void CheckImage(const TXMLNode& Element, const std::string& Id)
    {
        const std::string File = Element.AttributeValue("file");
        if (File.empty()) {
            Problem("IMAGE " + Id + " names no file");
            return;
        }
        if (!FPack || !FPack->Open(File)) {
            Problem("IMAGE " + Id + ": missing member \"" + File + "\"");
            return;
        }
        auto* Image = static_cast<TSkinResImage*>(FRes.FindResource(TSkinResKind::Image, Id));
        if (!Image || Image->Packs.empty() || Image->Bitmap->isNull()) {
            Problem("IMAGE " + Id + ": \"" + File + "\" is no readable picture");
            return;
        }
        const QRect Whole = Image->Bitmap->rect();
        for (size_t I = 1; I < Image->Packs.size(); ++I) {
            const TImagePack& Area = *Image->Packs[I];
            for (size_t F = 0; F < Area.Frames.size(); ++F) {
                const QRect& Frame = Area.Frames[F];
                if (!Whole.contains(Frame)) {
                    std::ostringstream Text;
                    Text << "IMAGE " << Id << " area " << Area.Id << ": frame " << F << " at " << Frame.x() << ','
                         << Frame.y() << ' ' << Frame.width() << 'x' << Frame.height() << " lies outside the "
                         << Whole.width() << 'x' << Whole.height() << " bitmap";
                    Problem(Text.str());
                    break;
                }
            }
        }
    }

    // "Image" or "Image.Area"; the engine quietly uses the whole bitmap for
    // an area it cannot find, which is rarely what the author meant.
    TImagePack* CheckImageRef(const std::string& Ref, const std::string& Where, bool Optional = true)
    {
        if (Ref.empty()) {
            if (!Optional)
                Problem(Where + ": no IMAGE named");
            return nullptr;
        }
        const size_t Dot = Ref.find('.');
        const std::string ImageId = Ref.substr(0, Dot);
        auto* Image = static_cast<TSkinResImage*>(FRes.FindResource(TSkinResKind::Image, ImageId));
        if (!Image) {
            Problem(Where + ": unknown IMAGE \"" + ImageId + "\"");
            return nullptr;
        }
        if (Dot != std::string::npos) {
            const std::string AreaId = Ref.substr(Dot + 1);
            const bool Found = std::any_of(Image->Packs.begin(), Image->Packs.end(),
                                           [&](const auto& P) { return SameText(P->Id, AreaId); });
            if (!Found && !Image->Packs.empty()) {
                Problem(Where + ": IMAGE \"" + ImageId + "\" has no area \"" + AreaId + "\"");
                return nullptr;
            }
        }
        return FRes.ImageByRef(Ref);
    }

    void CheckColor(const std::string& Name, const std::string& Where)
    {
        if (Name.empty() || Name.front() == '#') {
            if (!Name.empty() && !ParseHexColor(Name))
                Problem(Where + ": \"" + Name + "\" is no #RRGGBB colour");
            return;
        }
        if (!FRes.FindResource(TSkinResKind::Color, Name))
            Problem(Where + ": unknown COLOR \"" + Name + "\"");
    }

    // ---- the elements of a window or template, as the builder reads them
    void CheckElements(const TXMLNode& Element, const std::string& Where, int Depth)
    {
        if (Depth > TSkin::MaxControlDepth) {
            Problem(Where + ": controls nested deeper than " + std::to_string(TSkin::MaxControlDepth) + " are dropped");
            return;
        }
        for (const auto& Child : Element.Children)
            CheckElement(*Child, Where, Depth + 1);
    }

    void CheckElement(const TXMLNode& Element, const std::string& Where, int Depth)
    {
        const std::string Id = Element.AttributeValue("id");
        const std::string Here = Where + " " + Element.Name + (Id.empty() ? std::string() : " " + Id);
        if (SameText(Element.Name, "GROUP")) {
            const std::string Group = Element.AttributeValue("group");
            if (Group.empty()) {
                Problem(Here + ": GROUP names no TGROUP");
            } else if (!TSkin::FindElement(FSkin.Tree->Root(), "TGROUP", Group)) {
                Problem(Here + ": unknown TGROUP \"" + Group + "\"");
            }
        }
        for (const char* Name : {"BG", "Track", "Bar", "Sequence"})
            CheckImageRef(Element.AttributeValue(Name), Here + " " + Name);
        CheckColor(Element.AttributeValue("BGColor"), Here + " BGColor");
        CheckColor(Element.AttributeValue("FGColor"), Here + " FGColor");
        if (const std::string Font = Element.AttributeValue("Font"); !Font.empty() && !FRes.FindFont(Font))
            Problem(Here + ": unknown FONT \"" + Font + "\"");
        if (const std::string Menu = Element.AttributeValue("Popup"); !Menu.empty() && !FRes.FindMenu(Menu))
            Problem(Here + ": unknown MENU \"" + Menu + "\"");

        const bool IsShift = SameText(Element.Name, "ShiftButton");
        if (SameText(Element.Name, "BUTTON") || IsShift) {
            const auto Entity = FindEntity(Element.AttributeValue("Link"));
            const bool Known = Entity != FRegistered.end();
            // Four faces (normal, hover, pressed, disabled) per state; the
            // state is the linked value, so the start-up value must have
            // its faces.
            const int64_t Needed = 4 * ((Known ? std::clamp<int64_t>(Entity->second.Value, 0, 255) : 0) + 1);
            const int64_t Possible = 4 * ((Known ? std::clamp<int64_t>(Entity->second.Max, 0, 255) : 0) + 1);
            std::vector<std::pair<std::string, std::string>> Faces{{"BG", Element.AttributeValue("BG")}};
            if (IsShift)
                for (const char* Name : {"Face", "Shift_Face", "Ctrl_Face", "Alt_Face"})
                    Faces.emplace_back(Name, Element.AttributeValue(Name));
            for (const auto& [Name, Ref] : Faces) {
                if (Ref.empty())
                    continue;
                TImagePack* Pack = Name == "BG" ? FRes.ImageByRef(Ref) : CheckImageRef(Ref, Here + " " + Name);
                if (!Pack)
                    continue;
                const int Count = Pack->FrameCount();
                const std::string Faces = Name + " \"" + Ref + "\" has " + std::to_string(Count) + " frames";
                if (Count < Needed)
                    Problem(Here + ": " + Faces + ", the button needs " + std::to_string(Needed));
                else if (Count % 4 != 0)
                    Problem(Here + ": " + Faces + ": the last state lacks " + std::to_string(4 - Count % 4));
                else if (Count < Possible)
                    FReport.Notes.push_back(Here + ": " + Faces + "; its link can take " + std::to_string(Possible / 4) +
                                            " states (fine for a command, not for a toggle)");
            }
        }
        CheckElements(Element, Here, Depth);
    }

    // ---- the built controls, listed beside the elements they came from
    void ListControl(const TVodaControl& Control, const TXMLNode& Element, const TXMLNode* Template,
                     const std::string& Window, int Depth)
    {
        const QRect G = Control.geometry();
        std::string ClassName = Element.Name;
        if (Template)
            ClassName += "(" + Template->Name + ")";
        std::string Entity = "-";
        if (!Control.Link.empty())
            Entity = FindEntity(Control.Link) != FRegistered.end() ? "registered" : "not registered";
        std::ostringstream Line;
        Line << Window << ": " << std::string(size_t(Depth) * 2, ' ') << ClassName << " id=" << (Control.Id.empty() ? "-" : Control.Id)
             << " at " << G.x() << ',' << G.y() << ' ' << G.width() << 'x' << G.height()
             << " link=" << (Control.Link.empty() ? "-" : Control.Link) << " entity=" << Entity;
        FReport.Controls.push_back(Line.str());

        // The builder makes a template's children first, then the element's own.
        std::vector<const TXMLNode*> Elements;
        if (Template)
            for (const auto& Child : Template->Children)
                Elements.push_back(Child.get());
        for (const auto& Child : Element.Children)
            Elements.push_back(Child.get());
        std::vector<const TVodaControl*> Children;
        for (const QObject* Child : Control.children())
            if (auto* Built = dynamic_cast<const TVodaControl*>(Child))
                Children.push_back(Built);
        for (size_t I = 0; I < std::min(Elements.size(), Children.size()); ++I) {
            const TXMLNode* ChildTemplate = SameText(Elements[I]->Name, "GROUP")
                ? TSkin::FindElement(FSkin.Tree->Root(), "TGROUP", Elements[I]->AttributeValue("group"))
                : nullptr;
            ListControl(*Children[I], *Elements[I], ChildTemplate, Window, Depth + 1);
        }
    }

    TSkin& FSkin;
    TStreamPack* FPack;
    const TRegisteredEntities& FRegistered;
    TSkinResManager& FRes;
    TSkinCheckReport FReport;
};

// The real start-up registration, kept away from the user's files: no
// settings are read or saved and the last-run playlist goes to a scratch
// folder.
class TSkinCheckApp : public TAppManager {
public:
    explicit TSkinCheckApp(std::string Scratch) : TAppManager({}), FScratch(std::move(Scratch)) {}
    std::string UserSettingsPath() const override { return FScratch + "/settings.ini"; }
    std::string LastRunPlayListPath() const override { return FScratch + "/lastrun.m3u"; }
    void ShowAlert(const std::string& Text) override { LogWrite("TSkinCheckApp alert: " + Text); }

private:
    std::string FScratch;
};

TRegisteredEntities Snapshot(const TEntityManager& Entities)
{
    TRegisteredEntities Result;
    for (const auto& Holder : Entities.Holders())
        if (Holder->Entity) {
            const auto* Ranged = dynamic_cast<const TBaseEntity*>(Holder->Entity);
            Result[LowerText(Holder->Name)] = Ranged ? TRegisteredValue{Ranged->Value, Ranged->Max} : TRegisteredValue{};
        }
    return Result;
}

}  // namespace

TSkinCheckReport CheckSkin(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered)
{
    return TChecker(Skin, Pack, Registered).Run();
}

int CheckSkinAt(const std::string& Path, std::ostream& Out)
{
    LogWrite("+CheckSkinAt " + Path);
    QTemporaryDir Scratch;
    TSkinCheckApp App(Scratch.path().toStdString());
    App.CreateUI();
    App.RegisterEntities();
    const TRegisteredEntities Registered = Snapshot(*App.Entities);

    TSkinCheckReport Report;
    {
        TSkin Skin(App.Entities.get(), App.UI->Keyboard.get(), App.UI->Language.get());
        Skin.RegisterClass("PlayList", [](QWidget* Parent) -> TVodaControl* { return new TSkinPlayList(Parent); });
        Skin.RegisterClass("ShiftButton", ShiftButtonClass());
        if (const std::unique_ptr<TStreamPack> Pack = OpenSkinPack(Path)) {
            Skin.LoadFromPack(Pack.get());
            Report = CheckSkin(Skin, Pack.get(), Registered);
        } else {
            Report.Problems.push_back(Path + ": no such folder or file");
        }
    }
    App.UnregisterEntities();
    App.DestroyUI();

    Out << "Skin: " << Path << "\nControls:\n";
    for (const std::string& Line : Report.Controls)
        Out << "  " << Line << '\n';
    if (!Report.Notes.empty()) {
        Out << "Notes (" << Report.Notes.size() << "):\n";
        for (const std::string& Line : Report.Notes)
            Out << "  " << Line << '\n';
    }
    if (Report.Problems.empty()) {
        Out << "No problems found.\n";
    } else {
        Out << "Problems (" << Report.Problems.size() << "):\n";
        for (const std::string& Line : Report.Problems)
            Out << "  " << Line << '\n';
    }
    LogWrite("-CheckSkinAt");
    return Report.Problems.empty() ? 0 : 1;
}

int RunSkinCheckCommand(int Argc, char** Argv)
{
    if (Argc < 2 || std::string_view(Argv[1]) != "--skin-check")
        return -1;
    if (Argc != 3) {
        std::cerr << "usage: " << Argv[0] << " --skin-check FOLDER-OR-ZIP\n";
        return 2;
    }
    // Nothing is shown: the check needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::unique_ptr<QApplication> Toolkit;
    if (!QCoreApplication::instance())
        Toolkit = std::make_unique<QApplication>(Argc, Argv);
    return CheckSkinAt(Argv[2], std::cout);
}
