// The element classes the skin engine provides, in table order. The
// application adds its own ("Video", "PlayList", "ShiftButton") through
// the UI manager.
#include "Skin.h"

#include "SkinWnd.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaCtl.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"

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
    Skin.RegisterClass("BUTTON", ClassOf<TVodaButton>());
    Skin.RegisterClass("RESIZER", ClassOf<TVodaResizer>());
    Skin.RegisterClass("SLIDER", ClassOf<TVodaSlider>());
    Skin.RegisterClass("TEXT", ClassOf<TVodaText>());
    Skin.RegisterClass("LINK", ClassOf<TVodaLink>());
    Skin.RegisterClass("ANIMATION", ClassOf<TVodaAnimation>());
    Skin.RegisterClass("DIAGRAM", ClassOf<TVodaDiagram>());
}

TSkin::TControlClass ShiftButtonClass()
{
    return ClassOf<TVodaShiftButton>();
}
