/*
 * Checks a skin that is already loaded, without showing it, and gathers everything into one
 * report. TChecker keeps the skin, the pack, the registered entities and the resource manager for
 * one run. Run first takes over what a classic-skin pack recorded about itself. It then checks the
 * resources beside the windows. For each WINDOW it checks the attributes and nested elements,
 * builds the window through the skin, and lists each built control beside the element it came
 * from. The checks look up the same resource manager the engine loaded, so an XML reference the
 * engine could not resolve shows up as a problem.
 */
#include "SkinChecker.h"

#include "ClassicSkin.h"
#include "Entities.h"
#include "LinkCatalogue.h"
#include "Skin.h"
#include "SkinLayout.h"
#include "SkinRes.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "TextUtils.h"
#include "VodaCtl.h"
#include "XMLTree.h"

#include <algorithm>
#include <sstream>

namespace {

class TChecker {
public:
    TChecker(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered)
        : FSkin(Skin), FPack(Pack), FRegistered(Registered), FRes(*Skin.Resources)
    {
    }

    // Order matters: an unusable classic skin or a missing root returns at once, while a parse
    // error lets every later check still run on whatever tree was read.
    TSkinCheckReport Run()
    {
        // A classic skin tells what it was made from, and why it could not be.
        if (const auto* Classic = dynamic_cast<const TClassicSkinPack*>(FPack)) {
            const TClassicSkin& Made = Classic->Skin();
            FReport.Notes.insert(FReport.Notes.end(), Made.Notes.begin(), Made.Notes.end());
            FReport.Problems.insert(FReport.Problems.end(), Made.Problems.begin(), Made.Problems.end());
            // Only the pack's own notes and problems are reported here; no window is checked for a
            // classic skin marked unusable.
            if (!Made.Unusable.empty()) {
                Unusable("classic skin: " + Made.Unusable);
                return std::move(FReport);
            }
        }
        const TXMLNode* Root = FSkin.Tree->Root();
        if (!Root) {
            Unusable("interface.xml is missing or unreadable: the skin has no windows");
            return std::move(FReport);
        }
        // The skin is marked unusable, but the checks go on, so one run lists the problems in the
        // part that did parse.
        if (const std::string& Error = FSkin.Tree->Error(); !Error.empty())
            Unusable("interface.xml is not well formed: " + Error);
        CheckResources(*Root);
        bool AnyWindow = false;
        bool MainBuilt = false;
        // Only the root's direct WINDOW children are windows; a WINDOW nested elsewhere is checked
        // as an ordinary element, if at all.
        for (const auto& Child : Root->Children) {
            if (!SameText(Child->Name, "WINDOW"))
                continue;
            AnyWindow = true;
            const std::string Id = Child->AttributeValue("id");
            if (Id.empty()) {
                Problem("a WINDOW has no id: the program can never open it");
                continue;
            }
            CheckAttributes(*Child, "window " + Id);
            CheckElements(*Child, "window " + Id, 0);
            // The window is built by id through FindElement, so with two WINDOWs sharing an id
            // both passes build the one found first.
            std::unique_ptr<TSkinWindow> Window = FSkin.CreateWindowById(Id);
            if (!Window) {
                Problem("window " + Id + ": could not be built");
                continue;
            }
            // Only a Main that actually builds counts: a Main element whose build fails still
            // leaves the skin unusable.
            MainBuilt = MainBuilt || Id == "Main";
            ListControl(*Window, *Child, nullptr, Id, 0);
        }
        if (!AnyWindow)
            Unusable("the skin has no WINDOW");
        else if (!MainBuilt)
            Unusable("the skin has no window \"Main\"");
        return std::move(FReport);
    }

private:
    void Problem(std::string Text) { FReport.Problems.push_back(std::move(Text)); }
    // FReport.Unusable keeps the first reason only, while every reason is also added to Problems.
    void Unusable(const std::string& Text)
    {
        if (FReport.Unusable.empty())
            FReport.Unusable = Text;
        Problem(Text);
    }

    // Keys of FRegistered are lower case (see RegisteredEntities), so the link name is lowered
    // before the lookup.
    const TRegisteredValue* Registered(std::string_view Link) const
    {
        const auto It = FRegistered.find(LowerText(GetLinkName(Link)));
        return It == FRegistered.end() ? nullptr : &It->second;
    }

    // A link that names nothing the program registers, now or while a file
    // plays, is a misspelling: it would do nothing.
    void CheckLink(const std::string& Link, const std::string& Where)
    {
        if (Link.empty() || Registered(Link))
            return;
        // Catalogue kinds other than Reserved, such as names registered only at times, pass
        // without a message.
        const TLinkInfo* Info = FindLink(Link);
        if (!Info)
            Problem(Where + ": link \"" + Link + "\" names nothing the program registers");
        else if (Info->Kind == TLinkKind::Reserved)
            FReport.Notes.push_back(Where + ": link \"" + Link + "\" is known but does nothing in this program");
    }

    // ---- resources declared beside the windows
    void CheckResources(const TXMLNode& Root)
    {
        // Only direct children of the root are resources; element names not handled here, WINDOW
        // among them, are skipped.
        for (const auto& Child : Root.Children) {
            const std::string Id = Child->AttributeValue("id");
            if (SameText(Child->Name, "IMAGE")) {
                CheckImage(*Child, Id);
            } else if (SameText(Child->Name, "FONT")) {
                // A System font draws no glyphs from an image, so only other fonts must name a
                // Pattern; the false argument makes an empty Pattern a problem.
                if (!SameText(Child->AttributeValue("Type"), "System"))
                    CheckImageRef(Child->AttributeValue("Pattern"), "FONT " + Id + " Pattern", false);
            } else if (SameText(Child->Name, "MENU") || SameText(Child->Name, "COLOR") ||
                       SameText(Child->Name, "MACROS") || SameText(Child->Name, "TGROUP")) {
                if (Id.empty())
                    Problem(Child->Name + " without an id: nothing can refer to it");
                if (SameText(Child->Name, "TGROUP"))
                    CheckElements(*Child, "TGROUP " + Id, 0);
                if (SameText(Child->Name, "MENU")) {
                    CheckColor(Child->AttributeValue("BGColor"), "MENU " + Id + " BGColor");
                    CheckMenuItems(*Child, "MENU " + Id);
                }
                if (SameText(Child->Name, "MACROS"))
                    for (const TXMLAttr& Attr : Child->Attributes)
                        if (!SameText(Attr.Name, "id"))
                            CheckLink(Attr.Value, "MACROS " + Id + " " + Attr.Name);
            }
        }
    }

    void CheckMenuItems(const TXMLNode& Menu, const std::string& Where)
    {
        // Recursion walks every level, so items of nested submenus are reported under the same
        // menu name.
        for (const auto& Item : Menu.Children) {
            // An item with items of its own opens a submenu: its link is only a caption.
            if (Item->Children.empty())
                CheckLink(Item->AttributeValue("Link"), Where + " ITEM");
            CheckMenuItems(*Item, Where);
        }
    }

    void CheckImage(const TXMLNode& Element, const std::string& Id)
    {
        const std::string File = Element.AttributeValue("file");
        if (File.empty()) {
            Problem("IMAGE " + Id + " names no file");
            return;
        }
        // Existence is tested by opening the member in the pack; without a pack every IMAGE is
        // reported missing.
        if (!FPack || !FPack->Open(File)) {
            Problem("IMAGE " + Id + ": missing member \"" + File + "\"");
            FReport.UnreadableImages.push_back(File);
            return;
        }
        // The cast assumes FindResource returns a TSkinResImage for the Image kind.
        auto* Image = static_cast<TSkinResImage*>(FRes.FindResource(TSkinResKind::Image, Id));
        // An image with no packs or with a null bitmap counts as unreadable, like a missing file,
        // and its file name goes to UnreadableImages.
        if (!Image || Image->Packs.empty() || Image->Bitmap->isNull()) {
            Problem("IMAGE " + Id + ": \"" + File + "\" is no readable picture");
            FReport.UnreadableImages.push_back(File);
            return;
        }
        const QRect Whole = Image->Bitmap->rect();
        // Areas are checked from index 1 on.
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
                    // Only the first frame outside the bitmap is reported for each area; break
                    // moves on to the next area.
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
        // For "Back.Play", ImageId is "Back" and AreaId is "Play"; without a dot, substr(0, npos)
        // keeps the whole reference and no area is checked.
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
            // An image with no packs at all accepts any area name here.
            if (!Found && !Image->Packs.empty()) {
                Problem(Where + ": IMAGE \"" + ImageId + "\" has no area \"" + AreaId + "\"");
                return nullptr;
            }
        }
        // The pack returned is the one the engine would use, which CheckFaces then counts frames
        // in.
        return FRes.ImageByRef(Ref);
    }

    void CheckColor(const std::string& Name, const std::string& Where)
    {
        // An empty name passes, a name starting with '#' must parse as a hex colour, and any other
        // name must be a COLOR resource.
        if (Name.empty() || Name.front() == '#') {
            if (!Name.empty() && !ParseHexColor(Name))
                Problem(Where + ": \"" + Name + "\" is no #RRGGBB colour");
            return;
        }
        if (!FRes.FindResource(TSkinResKind::Color, Name))
            Problem(Where + ": unknown COLOR \"" + Name + "\"");
    }

    // Numbers the engine would quietly replace by a default.
    void CheckNumbers(const TXMLNode& Element, const std::string& Where)
    {
        for (const char* Name : {"Pos", "Size", "MinSize"}) {
            const std::string Text = Element.AttributeValue(Name);
            if (Text.empty())
                continue;
            const size_t Comma = Text.find(',');
            // "10,20" is good; "10" fails for want of a comma, and "10,x" fails because its second
            // half does not parse.
            const bool Good = Comma != std::string::npos && ParseSkinInt(std::string_view(Text).substr(0, Comma)) &&
                              ParseSkinInt(std::string_view(Text).substr(Comma + 1));
            if (!Good)
                Problem(Where + ": " + Name + " \"" + Text + "\" is not two numbers");
        }
        if (const std::string Text = Element.AttributeValue("Resizer"); !Text.empty() && !ParseSkinInt(Text))
            Problem(Where + ": Resizer \"" + Text + "\" is no number");
    }

    // ---- the elements of a window or template, as the builder reads them
    void CheckElements(const TXMLNode& Element, const std::string& Where, int Depth)
    {
        // A window's children are at depth 1. With a limit of 3, an element at depth 4 is still
        // checked, but its own children give this single problem and are not visited.
        if (Depth > TSkin::MaxControlDepth) {
            Problem(Where + ": controls nested deeper than " + std::to_string(TSkin::MaxControlDepth) + " are dropped");
            return;
        }
        for (const auto& Child : Element.Children)
            CheckElement(*Child, Where, Depth + 1);
    }

    // What every element carries, a WINDOW included.
    void CheckAttributes(const TXMLNode& Element, const std::string& Here)
    {
        CheckNumbers(Element, Here);
        for (const char* Name : {"BG", "Track", "Bar", "Sequence"})
            CheckImageRef(Element.AttributeValue(Name), Here + " " + Name);
        CheckColor(Element.AttributeValue("BGColor"), Here + " BGColor");
        CheckColor(Element.AttributeValue("FGColor"), Here + " FGColor");
        if (const std::string Font = Element.AttributeValue("Font"); !Font.empty() && !FRes.FindFont(Font))
            Problem(Here + ": unknown FONT \"" + Font + "\"");
        if (const std::string Menu = Element.AttributeValue("Popup"); !Menu.empty() && !FRes.FindMenu(Menu))
            Problem(Here + ": unknown MENU \"" + Menu + "\"");
        CheckLink(Element.AttributeValue("Link"), Here);
    }

    void CheckElement(const TXMLNode& Element, const std::string& Where, int Depth)
    {
        const std::string Id = Element.AttributeValue("id");
        // For example, "window Main BUTTON Play", or "window Main PANEL" for an element without an
        // id.
        const std::string Here = Where + " " + Element.Name + (Id.empty() ? std::string() : " " + Id);
        if (SameText(Element.Name, "GROUP")) {
            const std::string Group = Element.AttributeValue("group");
            if (Group.empty()) {
                Problem(Here + ": GROUP names no TGROUP");
            } else if (!TSkin::FindElement(FSkin.Tree->Root(), "TGROUP", Group)) {
                Problem(Here + ": unknown TGROUP \"" + Group + "\"");
            }
        }
        CheckAttributes(Element, Here);
        if (SameText(Element.Name, "PlayList"))
            for (const char* Name : {"CurrentColor", "SelectColor"})
                CheckColor(Element.AttributeValue(Name), Here + " " + Name);

        // A ShiftButton carries one link per modifier besides its Link, and each of them is
        // checked like it.
        const bool IsShift = SameText(Element.Name, "ShiftButton");
        if (IsShift)
            for (const char* Name : {"Entity", "Shift_Entity", "Ctrl_Entity", "Alt_Entity"})
                CheckLink(Element.AttributeValue(Name), Here + " " + Name);
        if (SameText(Element.Name, "BUTTON") || IsShift)
            CheckFaces(Element, Here, IsShift);
        CheckElements(Element, Here, Depth);
    }

    void CheckFaces(const TXMLNode& Element, const std::string& Here, bool IsShift)
    {
        const std::string Link = Element.AttributeValue("Link");
        const TRegisteredValue* Entity = Registered(Link);
        const TLinkInfo* Info = Link.empty() ? nullptr : FindLink(Link);
        // Four faces (normal, hover, pressed, disabled) per state; the state
        // is the linked value, so the start-up value must have its faces.
        const int64_t Start = Entity ? std::clamp<int64_t>(Entity->Value, 0, 255) : 0;
        const int64_t Largest = std::max(Entity ? std::clamp<int64_t>(Entity->Max, 0, 255) : 0,
                                         Info ? std::clamp<int64_t>(Info->MaxState, 0, 255) : 0);
        const int64_t Needed = 4 * (Start + 1);
        const int64_t Possible = 4 * (Largest + 1);
        std::vector<std::pair<std::string, std::string>> Faces{{"BG", Element.AttributeValue("BG")}};
        if (IsShift)
            for (const char* Name : {"Face", "Shift_Face", "Ctrl_Face", "Alt_Face"})
                Faces.emplace_back(Name, Element.AttributeValue(Name));
        for (const auto& [Name, Ref] : Faces) {
            if (Ref.empty())
                continue;
            // BG was already checked as a reference by CheckAttributes, so it is only resolved
            // here; the modifier faces are checked nowhere else.
            TImagePack* Pack = Name == "BG" ? FRes.ImageByRef(Ref) : CheckImageRef(Ref, Here + " " + Name);
            if (!Pack)
                continue;
            const int Count = Pack->FrameCount();
            const std::string Text = Name + " \"" + Ref + "\" has " + std::to_string(Count) + " frames";
            // Count 6 with Needed 4 fails the second test: the last state lacks 4 - 2 = 2. Count 4
            // with Needed 4 and Possible 8 gives only a note that the link can take 2 states.
            if (Count < Needed)
                Problem(Here + ": " + Text + ", the button needs " + std::to_string(Needed));
            else if (Count % 4 != 0)
                Problem(Here + ": " + Text + ": the last state lacks " + std::to_string(4 - Count % 4));
            else if (Count < Possible)
                FReport.Notes.push_back(Here + ": " + Text + "; its link can take " + std::to_string(Possible / 4) +
                                        " states (fine for a command, not for a toggle)");
        }
    }

    // ---- the built controls, listed beside the elements they came from
    std::string EntityState(const std::string& Link) const
    {
        // The same classification CheckLink uses, turned into a word for the control list.
        if (Link.empty())
            return "-";
        if (Registered(Link))
            return "registered";
        const TLinkInfo* Info = FindLink(Link);
        if (!Info)
            return "unknown";
        return Info->Kind == TLinkKind::Reserved ? "reserved" : "not registered";
    }

    void ListControl(const TVodaControl& Control, const TXMLNode& Element, const TXMLNode* Template,
                     const std::string& Window, int Depth)
    {
        // One line per control: the window id, two spaces of indent per depth, the element name
        // with its template in brackets, the id, the geometry, the link and the link's state.
        const QRect G = Control.geometry();
        std::string ClassName = Element.Name;
        if (Template)
            ClassName += "(" + Template->Name + ")";
        std::ostringstream Line;
        Line << Window << ": " << std::string(size_t(Depth) * 2, ' ') << ClassName << " id=" << (Control.Id.empty() ? "-" : Control.Id)
             << " at " << G.x() << ',' << G.y() << ' ' << G.width() << 'x' << G.height()
             << " link=" << (Control.Link.empty() ? "-" : Control.Link) << " entity=" << EntityState(Control.Link);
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
            // A GROUP child is listed with its TGROUP as template, so that TGROUP's children are
            // paired before the GROUP's own.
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

}  // namespace

// Holders without an entity are left out. An entity that is no TBaseEntity is entered with 0 and
// 0, so links to it still count as registered.
TRegisteredEntities RegisteredEntities(const TEntityManager& Entities)
{
    TRegisteredEntities Result;
    for (const auto& Holder : Entities.Holders())
        if (Holder->Entity) {
            const auto* Ranged = dynamic_cast<const TBaseEntity*>(Holder->Entity);
            Result[LowerText(Holder->Name)] = Ranged ? TRegisteredValue{Ranged->Value, Ranged->Max} : TRegisteredValue{};
        }
    return Result;
}

TSkinCheckReport CheckSkin(TSkin& Skin, TStreamPack* Pack, const TRegisteredEntities& Registered)
{
    // A fresh checker per call, so no report carries over between skins.
    return TChecker(Skin, Pack, Registered).Run();
}
