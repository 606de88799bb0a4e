// The controls of the skin elements by element name, for code that builds
// controls without a whole skin (tests, benchmarks, fuzzers).
#pragma once

#include <string_view>

class QWidget;
class TVodaControl;

// BUTTON, SHIFTBUTTON, LINK, SLIDER, TEXT, ANIMATION, DIAGRAM or RESIZER
// (ignoring case) as a new child of Parent; none for any other name.
TVodaControl* CreateSkinControl(std::string_view ElementName, QWidget* Parent);
