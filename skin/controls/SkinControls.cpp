#include "SkinControls.h"

#include "Entities.h"
#include "VodaAnimation.h"
#include "VodaButton.h"
#include "VodaDiagram.h"
#include "VodaLink.h"
#include "VodaResizer.h"
#include "VodaSlider.h"
#include "VodaText.h"

TVodaControl* CreateSkinControl(std::string_view ElementName, QWidget* Parent)
{
    // Each new control is owned by its parent widget.
    if (SameText(ElementName, "BUTTON"))
        return new TVodaButton(Parent);
    if (SameText(ElementName, "SHIFTBUTTON"))
        return new TVodaShiftButton(Parent);
    if (SameText(ElementName, "LINK"))
        return new TVodaLink(Parent);
    if (SameText(ElementName, "SLIDER"))
        return new TVodaSlider(Parent);
    if (SameText(ElementName, "TEXT"))
        return new TVodaText(Parent);
    if (SameText(ElementName, "ANIMATION"))
        return new TVodaAnimation(Parent);
    if (SameText(ElementName, "DIAGRAM"))
        return new TVodaDiagram(Parent);
    if (SameText(ElementName, "RESIZER"))
        return new TVodaResizer(Parent);
    return nullptr;
}
