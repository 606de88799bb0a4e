// The element classes the skin engine provides, in table order. The
// application adds its own ("Video", "PlayList", "ShiftButton") through
// the UI manager.
#include "Skin.h"

#include "SkinWnd.h"
#include "VodaCtl.h"

namespace {

template <class TControl>
TSkin::TControlClass ClassOf()
{
    // The new control is owned by its parent widget (a window by its owner).
    return [](QWidget* Parent) -> TVodaControl* { return new TControl(Parent); };
}

}  // namespace

void RegisterSkinClasses(TSkin& Skin)
{
    Skin.RegisterClass("WINDOW", ClassOf<TSkinWindow>());
    Skin.RegisterClass("PANEL", ClassOf<TVodaControl>());
}
