// A loaded skin: its parsed description, its resources and the table that
// turns element names into control classes. Windows are built on demand.
#pragma once

#include "SkinControls.h"
#include "SkinRes.h"
#include "XMLTree.h"

#include <memory>
#include <string>
#include <string_view>

class TStream;
class TStreamPack;
class TSkinWindow;

class TSkin {
public:
    using TControlClass = ::TControlClass;

    // Starts with the skin engine's own element classes.
    TSkin(TEntityManager* Entities, TKeyboardManager* Keyboard, TLanguageManager* Language);
    ~TSkin();
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // Later registrations of a name win.
    void RegisterClass(std::string Name, TControlClass Class) { Builder.RegisterClass(std::move(Name), std::move(Class)); }
    void Clear();
    // Reads "interface.xml" and the resources it names; a pack without a
    // readable description leaves a skin without windows.
    void LoadFromPack(TStreamPack* Pack);
    void LoadFromZIP(TStream* Stream);
    // A new, hidden window built from the WINDOW element with that id.
    std::unique_ptr<TSkinWindow> CreateWindowById(std::string_view Id);
    bool HasWindow(std::string_view Id) const;

    // Depth first from Start's children: the element named Name whose "id" is Id.
    static const TXMLNode* FindElement(const TXMLNode* Start, std::string_view Name, std::string_view Id)
    {
        return TControlBuilder::FindElement(Start, Name, Id);
    }

    // The element-name table and the builder every window is made with.
    TControlBuilder Builder;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TXMLTree> Tree;

    static constexpr int MaxControlDepth = TControlBuilder::MaxControlDepth;
};
