#include "Skin.h"

#include "CachedStream.h"
#include "Entities.h"
#include "MultiLog.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "VodaCtl.h"

#include <algorithm>

TSkin::TSkin(TEntityManager* Entities, TKeyboardManager* Keyboard, TLanguageManager* Language)
    : Resources(std::make_unique<TSkinResManager>(Entities, Keyboard, Language)), Tree(std::make_unique<TXMLTree>())
{
    RegisterSkinClasses(*this);
}

TSkin::~TSkin() = default;

void TSkin::RegisterClass(std::string Name, TControlClass Class)
{
    Classes.emplace_back(std::move(Name), std::move(Class));
}

void TSkin::Clear()
{
    Resources->Clear();
    Tree->Clear();
}

void TSkin::LoadFromPack(TStreamPack* Pack)
{
    Clear();
    if (!Pack)
        return;
    std::unique_ptr<TStream> Description = Pack->Open("interface.xml");
    if (!Description)
        return;
    {
        TCachedStream Cached(Description.get(), 16384, 4);
        Tree->LoadFromStream(&Cached);
    }
    if (Tree->Root())
        Resources->Load(Tree->Root(), Pack);
}

void TSkin::LoadFromZIP(TStream* Stream)
{
    LogWrite("+TSkin.LoadFromZIP");
    if (Stream) {
        TCachedZIPStrPack Pack(Stream);
        LoadFromPack(&Pack);
    }
    LogWrite("-TSkin.LoadFromZIP");
}

const TXMLNode* TSkin::FindElement(const TXMLNode* Start, std::string_view Name, std::string_view Id)
{
    if (!Start)
        return nullptr;
    // An explicit stack keeps hostile nesting off the call stack.
    std::vector<const TXMLNode*> Pending;
    for (auto It = Start->Children.rbegin(); It != Start->Children.rend(); ++It)
        Pending.push_back(It->get());
    while (!Pending.empty()) {
        const TXMLNode* Node = Pending.back();
        Pending.pop_back();
        if (SameText(Node->Name, Name) && SameText(Node->AttributeValue("id"), Id))
            return Node;
        for (auto It = Node->Children.rbegin(); It != Node->Children.rend(); ++It)
            Pending.push_back(It->get());
    }
    return nullptr;
}

bool TSkin::HasWindow(std::string_view Id) const
{
    return FindElement(Tree->Root(), "WINDOW", Id) != nullptr;
}

TVodaControl* TSkin::CreateControl(TVodaControl* Parent, std::string_view ElementName) const
{
    for (auto It = Classes.rbegin(); It != Classes.rend(); ++It)
        if (SameText(It->first, ElementName))
            return It->second(Parent);
    return new TVodaControl(Parent);  // owned by Parent (Qt parent-child)
}

namespace {

// A GROUP's attributes laid over those of its template: what the GROUP
// leaves out keeps the template's value.
std::unique_ptr<TXMLNode> MergedGroupElement(const TXMLNode& Template, const TXMLNode& Group)
{
    auto Merged = std::make_unique<TXMLNode>(Template.Name);
    Merged->Attributes = Template.Attributes;
    for (const TXMLAttr& Attr : Group.Attributes) {
        auto Same = std::find_if(Merged->Attributes.begin(), Merged->Attributes.end(),
                                 [&](const TXMLAttr& A) { return SameText(A.Name, Attr.Name); });
        if (Same != Merged->Attributes.end())
            Same->Value = Attr.Value;
        else
            Merged->Attributes.push_back(Attr);
    }
    return Merged;
}

}  // namespace

TVodaControl* TSkin::BuildControl(TVodaControl* Parent, const TXMLNode& Element, int Depth)
{
    if (Depth > MaxControlDepth) {
        LogWrite("TSkin.BuildControl: nesting too deep, element dropped: " + Element.Name);
        return nullptr;
    }
    const bool IsGroup = SameText(Element.Name, "GROUP");
    const TXMLNode* Template = IsGroup ? FindElement(Tree->Root(), "TGROUP", Element.AttributeValue("group")) : nullptr;
    std::unique_ptr<TXMLNode> Merged = Template ? MergedGroupElement(*Template, Element) : nullptr;
    // A GROUP without its template is a plain panel.
    TVodaControl* Control = IsGroup && !Template ? new TVodaControl(Parent) : CreateControl(Parent, Template ? Template->Name : Element.Name);
    if (!Control)
        return nullptr;
    Control->Resources = Resources.get();
    if (Parent && Control->parentWidget() != Parent)
        Control->setParent(Parent);
    Control->LoadFromXML(Merged ? *Merged : Element);
    if (Template)
        for (const auto& Child : Template->Children)
            BuildControl(Control, *Child, Depth + 1);
    for (const auto& Child : Element.Children)
        BuildControl(Control, *Child, Depth + 1);
    return Control;
}

std::unique_ptr<TSkinWindow> TSkin::CreateWindowById(std::string_view Id)
{
    const TXMLNode* Element = FindElement(Tree->Root(), "WINDOW", Id);
    if (!Element)
        return nullptr;
    std::unique_ptr<TVodaControl> Built(BuildControl(nullptr, *Element, 0));
    auto* Window = dynamic_cast<TSkinWindow*>(Built.get());
    if (!Window)
        return nullptr;
    Built.release();
    std::unique_ptr<TSkinWindow> Result(Window);
    Result->SkinLoaded();
    return Result;
}
