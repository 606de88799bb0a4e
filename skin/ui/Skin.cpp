/*
 * Loads a skin from a stream pack or a ZIP stream by parsing "interface.xml" into the tree and
 * then handing its root and the pack to the resource manager. Windows are built later, one at a
 * time, from a WINDOW element through the builder.
 */
#include "Skin.h"

#include "CachedStream.h"
#include "ClassicTicker.h"
#include "MultiLog.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "VodaCtl.h"

TSkin::TSkin(TEntityManager* Entities, TKeyboardManager* Keyboard, TLanguageManager* Language)
    : Resources(std::make_unique<TSkinResManager>(Entities, Keyboard, Language)), Tree(std::make_unique<TXMLTree>())
{
    // The scrolling title of translated classic skins.
    RegisterClass("ClassicTicker", [](QWidget* Parent) -> TVodaControl* { return new TClassicTicker(Parent); });
}

TSkin::~TSkin() = default;

void TSkin::Clear()
{
    Resources->Clear();
    Tree->Clear();
}

void TSkin::LoadFromPack(TStreamPack* Pack)
{
    // Clearing first means a null pack or a missing description leaves an empty skin rather than
    // the previous one.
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

bool TSkin::HasWindow(std::string_view Id) const
{
    return FindElement(Tree->Root(), "WINDOW", Id) != nullptr;
}

std::unique_ptr<TSkinWindow> TSkin::CreateWindowById(std::string_view Id)
{
    const TXMLNode* Element = FindElement(Tree->Root(), "WINDOW", Id);
    if (!Element)
        return nullptr;
    std::unique_ptr<TVodaControl> Built(Builder.Build(nullptr, *Element, Tree->Root(), Resources.get()));
    auto* Window = dynamic_cast<TSkinWindow*>(Built.get());
    if (!Window)
        return nullptr;
    // Ownership moves to Result only after the cast succeeds; when it fails, Built deletes the
    // control that is no window.
    Built.release();
    std::unique_ptr<TSkinWindow> Result(Window);
    Result->SkinLoaded();
    return Result;
}
