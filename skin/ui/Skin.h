// A loaded skin: its parsed description, its resources and the table that
// turns element names into control classes. Windows are built on demand.
#pragma once

#include "SkinRes.h"
#include "XMLTree.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;
class TStream;
class TStreamPack;
class TSkinWindow;
class TVodaControl;

class TSkin {
public:
    // Creates a control of one class as a child of Parent (none for a window).
    using TControlClass = std::function<TVodaControl*(QWidget* Parent)>;

    // Registers the skin's own element classes in table order.
    TSkin(TEntityManager* Entities, TKeyboardManager* Keyboard, TLanguageManager* Language);
    ~TSkin();
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // Later registrations of a name win.
    void RegisterClass(std::string Name, TControlClass Class);
    void Clear();
    // Reads "interface.xml" and the resources it names; a pack without a
    // readable description leaves a skin without windows.
    void LoadFromPack(TStreamPack* Pack);
    void LoadFromZIP(TStream* Stream);
    // A new, hidden window built from the WINDOW element with that id.
    std::unique_ptr<TSkinWindow> CreateWindowById(std::string_view Id);
    bool HasWindow(std::string_view Id) const;

    // Depth first from Start's children: the element named Name whose "id" is Id.
    static const TXMLNode* FindElement(const TXMLNode* Start, std::string_view Name, std::string_view Id);

    std::vector<std::pair<std::string, TControlClass>> Classes;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TXMLTree> Tree;

    // Templates may name templates; this bounds how deep a skin can nest
    // controls, so a template that includes itself ends.
    static constexpr int MaxControlDepth = 64;

private:
    TVodaControl* BuildControl(TVodaControl* Parent, const TXMLNode& Element, int Depth);
    TVodaControl* CreateControl(TVodaControl* Parent, std::string_view ElementName) const;
};

// Registers the skin classes the skin engine itself provides (WINDOW,
// PANEL, BUTTON, RESIZER, SLIDER, TEXT, LINK, ANIMATION, DIAGRAM).
void RegisterSkinClasses(TSkin& Skin);
// The shift button, which the application registers as "ShiftButton".
TSkin::TControlClass ShiftButtonClass();
