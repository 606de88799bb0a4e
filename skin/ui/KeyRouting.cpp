/*
 * Routes a key press: a typing field first, then a dialog's Enter, then bound keys.
 */
#include "KeyRouting.h"

TKeyTarget RouteKey(const TKeyPress& Press)
{
    if (Press.TextField)
        return TKeyTarget::Control;
    if (Press.Dialog && Press.Confirm && Press.HasDefaultButton)
        return TKeyTarget::DefaultButton;
    return Press.Bound ? TKeyTarget::KeyMap : TKeyTarget::Control;
}
