// The skin's element classes and the one way controls are built from skin
// elements. A loaded skin (TSkin) builds its windows here, and so do the
// tests, benchmarks and fuzzers that build controls without a whole skin,
// so they all meet the same classes, templates and limits.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;
class TSkinResManager;
class TVodaControl;
class TXMLNode;

// Creates a control of one class as a child of Parent (none for a window).
using TControlClass = std::function<TVodaControl*(QWidget* Parent)>;
using TControlClasses = std::vector<std::pair<std::string, TControlClass>>;

// The element classes the skin engine provides, in table order: WINDOW,
// PANEL, BUTTON, RESIZER, SLIDER, TEXT, LINK, ANIMATION, DIAGRAM. The
// application adds its own ("Video", "PlayList", "ShiftButton").
TControlClasses SkinEngineClasses();
// The shift button, which the application registers as "ShiftButton".
TControlClass ShiftButtonClass();

class TControlBuilder {
public:
    // Templates may name templates; this bounds how deep a skin can nest
    // controls, so a template that includes itself ends.
    static constexpr int MaxControlDepth = 64;
    // And this bounds how many controls one build makes: templates that
    // name templates more than once would otherwise multiply a few lines
    // of skin into more controls than memory holds.
    static constexpr int MaxControls = 10000;

    // Later registrations of a name win.
    void RegisterClass(std::string Name, TControlClass Class);

    // Element and everything under it as controls, Element's own as a
    // child of Parent (none: a top-level control the caller owns). An
    // element name finds its class ignoring case, the latest registration
    // first; unknown names are plain panels. A GROUP takes the attributes of
    // the TGROUP template its "group" names (found under Root; its own
    // attributes win) and the template's children before its own; without
    // a template it is a plain panel. Elements nested deeper than
    // MaxControlDepth, or past the budget, are dropped and logged. Budget
    // is what is left to build; none means MaxControls for this build.
    TVodaControl* Build(TVodaControl* Parent, const TXMLNode& Element, const TXMLNode* Root,
                        TSkinResManager* Resources, int* Budget = nullptr) const;

    // Depth first from Start's children: the element named Name whose "id" is Id.
    static const TXMLNode* FindElement(const TXMLNode* Start, std::string_view Name, std::string_view Id);

    TControlClasses Classes = SkinEngineClasses();

private:
    TVodaControl* BuildAt(TVodaControl* Parent, const TXMLNode& Element, const TXMLNode* Root,
                          TSkinResManager* Resources, int Depth, int& Budget) const;
    TVodaControl* Create(TVodaControl* Parent, std::string_view ElementName) const;
};
