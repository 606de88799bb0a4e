/*
 * Element names map to control factories, and skin element trees are built into control trees. The
 * builder's class table starts as the engine's table; RegisterClass appends to it, and Create
 * searches it from the end. Build starts BuildAt, which recurses over the elements. BuildAt shares
 * one budget counter across the whole recursion and tracks the depth. A GROUP is resolved to its
 * TGROUP template through FindElement before its children are built.
 */
#include "SkinControls.h"

#include "MultiLog.h"
#include "SkinVocabulary.h"
#include "SkinWnd.h"
#include "TextUtils.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"
#include "XMLTree.h"

#include <algorithm>
#include <memory>

namespace {

template <class TControl>
TControlClass ClassOf()
{
    // The new control is owned by its parent widget (a window by its owner).
    return [](QWidget* Parent) -> TVodaControl* { return new TControl(Parent); };
}

// A GROUP's attributes laid over those of its template: what the GROUP
// leaves out keeps the template's value.
std::unique_ptr<TXMLNode> MergedGroupElement(const TXMLNode& Template, const TXMLNode& Group)
{
    auto Merged = std::make_unique<TXMLNode>(Template.Name);
    Merged->Attributes = Template.Attributes;
    for (const TXMLAttr& Attr : Group.Attributes) {
        // Names are compared ignoring case, so "ID" in the GROUP replaces "id" from the template
        // instead of being added as a second attribute.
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

TControlClasses SkinEngineClasses()
{
    return {
        {"WINDOW", ClassOf<TSkinWindow>()},
        {"PANEL", ClassOf<TVodaControl>()},
        {"BUTTON", ClassOf<TVodaButton>()},
        {"RESIZER", ClassOf<TVodaResizer>()},
        {"SLIDER", ClassOf<TVodaSlider>()},
        {"TEXT", ClassOf<TVodaText>()},
        {"LINK", ClassOf<TVodaLink>()},
        {"ANIMATION", ClassOf<TVodaAnimation>()},
        {"DIAGRAM", ClassOf<TVodaDiagram>()},
    };
}

TControlClass ShiftButtonClass()
{
    return ClassOf<TVodaShiftButton>();
}

void TControlBuilder::RegisterClass(std::string Name, TControlClass Class)
{
    // Entries are only appended and never replaced; Create searches from the back, which is why
    // the latest registration of a name wins.
    Classes.emplace_back(std::move(Name), std::move(Class));
}

const TXMLNode* TControlBuilder::FindElement(const TXMLNode* Start, std::string_view Name, std::string_view Id)
{
    if (!Start)
        return nullptr;
    // An explicit stack keeps hostile nesting off the call stack.
    std::vector<const TXMLNode*> Pending;
    // Children are pushed in reverse so they are popped in document order, which gives a pre-order
    // walk. Start itself is never tested.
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

TVodaControl* TControlBuilder::Create(TVodaControl* Parent, std::string_view ElementName) const
{
    // For example, after the application registers "Button", that entry is found before the
    // engine's "BUTTON".
    for (auto It = Classes.rbegin(); It != Classes.rend(); ++It)
        if (SameText(It->first, ElementName))
            return It->second(Parent);
    return new TVodaControl(Parent);  // owned by Parent (Qt parent-child)
}

TVodaControl* TControlBuilder::Build(TVodaControl* Parent, const TXMLNode& Element, const TXMLNode* Root,
                                     TSkinResManager* Resources, int* Budget) const
{
    // Without a caller's budget, this build uses its own local count, starting at MaxControls.
    int Own = MaxControls;
    return BuildAt(Parent, Element, Root, Resources, 0, Budget ? *Budget : Own);
}

TVodaControl* TControlBuilder::BuildAt(TVodaControl* Parent, const TXMLNode& Element, const TXMLNode* Root,
                                       TSkinResManager* Resources, int Depth, int& Budget) const
{
    if (Depth > MaxControlDepth) {
        LogWrite("TSkin.BuildControl: nesting too deep, element dropped: " + Element.Name);
        return nullptr;
    }
    // The budget is set to -1 after the first drop, so later elements are dropped without being
    // logged again.
    if (Budget <= 0) {
        // Logged once: the first element past the budget.
        if (Budget == 0)
            LogWrite("TSkin.BuildControl: too many controls, the rest dropped from: " + Element.Name);
        Budget = -1;
        return nullptr;
    }
    // Every element counts against the budget, including a GROUP and each copy of a template's
    // children.
    --Budget;
    const bool IsGroup = SameText(Element.Name, "GROUP");
    // The template is searched for under Root, not under the GROUP, so any GROUP in the skin can
    // use any TGROUP.
    const TXMLNode* Template = IsGroup ? FindElement(Root, "TGROUP", Element.AttributeValue(SkinAttr::Group.Name)) : nullptr;
    std::unique_ptr<TXMLNode> Merged = Template ? MergedGroupElement(*Template, Element) : nullptr;
    // A GROUP without its template is a plain panel.
    TVodaControl* Control = IsGroup && !Template ? new TVodaControl(Parent) : Create(Parent, Template ? Template->Name : Element.Name);
    if (!Control)
        return nullptr;
    Control->Resources = Resources;
    // A factory that does not give the control Parent as its parent, such as a window's, has the
    // control reparented here.
    if (Parent && Control->parentWidget() != Parent)
        Control->setParent(Parent);
    Control->LoadFromXML(Merged ? *Merged : Element);
    // The template's children are built before the GROUP's own. A template that names itself ends
    // when MaxControlDepth or the budget is reached.
    if (Template)
        for (const auto& Child : Template->Children)
            BuildAt(Control, *Child, Root, Resources, Depth + 1, Budget);
    for (const auto& Child : Element.Children)
        BuildAt(Control, *Child, Root, Resources, Depth + 1, Budget);
    return Control;
}
