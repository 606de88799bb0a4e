// What a skin description may say: the elements the program reads or
// builds, the attributes it reads from each, the value an absent attribute
// stands for and what it means. The loader reads its attributes by these
// names and takes these defaults; the skin author's help page is written
// from the same table, so the page and the loader cannot part. Names are
// matched ignoring letter case. Data only: no toolkit behind it.
#pragma once

#include <span>
#include <string_view>

// One attribute as the loader and the help page both see it: the name looked up in the element,
// the default and meaning in the author's words, and the numbers the loader falls back on. For a
// pair such as WindowSize the window loader hands First and Second to ParseNumberPair, so a WINDOW
// without Size starts at 100 by 100.
struct TSkinAttr {
    // Several entries share a name (Size appears as Size, WindowSize, FontSize and AreaSize). The
    // element's own list decides which entry, and so which defaults, apply.
    std::string_view Name;
    // What an absent (or empty) attribute stands for, in the author's words.
    std::string_view Default;
    // Help-page text only. No loader code reads it, so rewording it changes nothing at run time.
    std::string_view Meaning;
    // The numbers the loader takes for an absent or unreadable number.
    int First = 0;
    // Only pair attributes use Second. A single number such as Resizer is read with First alone,
    // so its Second is never looked at.
    int Second = 0;
};

namespace SkinAttr {

// ---- every control, WINDOW included
inline constexpr TSkinAttr Id{"id", "none", "The name the program, GROUP, GUI.ShowWindow and GUI.ToggleControl find it by."};
// The default is worked out at run time, so this text cannot be expressed as numbers.
inline constexpr TSkinAttr Hint{"Hint", "the text of its link in the language table, with the key that does the same",
                                "The tooltip shown when the pointer rests on it."};
inline constexpr TSkinAttr Pos{"Pos", "5,5",
                               "Left and top inside the parent, in pixels. A negative number counts from the right or "
                               "bottom edge and keeps the control at that distance when the parent is resized.",
                               5, 5};
// First and Second hold only the 5,5 part of the default. The fallback to BG's first frame is the
// control loader's own rule and is not encoded here.
inline constexpr TSkinAttr Size{"Size", "5,5, or the size of the first frame of BG",
                                "Width and height in pixels. Zero or a negative number stretches the control to that "
                                "distance from the parent's right or bottom edge.",
                                5, 5};
// No numeric default: an absent Align leaves the control undocked.
inline constexpr TSkinAttr Align{"Align", "none",
                                 "Top, Bottom, Left, Right or Client dock the control to that side of the parent (Client "
                                 "fills what the others leave); Horizontal and Vertical let it float along one axis; "
                                 "Center centres it."};
inline constexpr TSkinAttr BGColor{"BGColor", "the parent's colour",
                                   "The colour under its picture: #RRGGBB, a COLOR id or one of the 16 colour names."};
inline constexpr TSkinAttr BG{"BG", "none",
                              "The picture it shows: an IMAGE id, or Image.Area for one area of it. For a BUTTON, "
                              "four frames per state: normal, under the pointer, pressed, disabled."};
inline constexpr TSkinAttr Link{"Link", "none",
                                "The link name it is bound to (see the list of link names): a button runs it, a "
                                "slider and a text show its value, and without it the control is disabled."};
// Only the two named shapes are described. Any other value falls back to the arrow.
inline constexpr TSkinAttr Cursor{"Cursor", "the arrow", "HandPoint for the hand, Help for the arrow with a question mark."};
inline constexpr TSkinAttr Visible{"Visible", "Yes", "No hides the control until GUI.ToggleControl shows it."};
inline constexpr TSkinAttr Popup{"Popup", "none", "The MENU shown on a right click."};

// ---- WINDOW
inline constexpr TSkinAttr WindowSize{"Size", "100,100", "The window's width and height.", 100, 100};
// Read with ParseSkinInt(...).value_or(First), so an absent or unreadable value gives 0. At 0
// mouse tracking stays off on the window and the form, and no resize band is hit.
inline constexpr TSkinAttr Resizer{"Resizer", "0",
                                   "The width of the band along the edges where the mouse resizes the window; 0 "
                                   "cannot be resized. Leave the band free of controls.",
                                   0, 0};
// Each side goes through ClampSide before it is stored in the form's MinWidth and MinHeight.
// SetFormSize and drag resizing then keep the form at least this large.
inline constexpr TSkinAttr MinSize{"MinSize", "50,50", "The smallest width and height the window can be given.", 50, 50};

// ---- SLIDER
inline constexpr TSkinAttr Axis{"Axis", "X", "Y makes a vertical slider (the minimum at the bottom)."};
inline constexpr TSkinAttr Track{"Track", "none", "The picture of the track, drawn over the whole slider."};
inline constexpr TSkinAttr Bar{"Bar", "none",
                               "The picture of the thumb; a second frame is shown under the pointer."};
inline constexpr TSkinAttr BSize{"BSize", "the size of the thumb's first frame", "The thumb's width and height."};
inline constexpr TSkinAttr BCenter{"BCenter", "the middle of the thumb",
                                   "The thumb's hot spot, which sits on the value's place on the track."};
// A single number, so only First is meaningful.
inline constexpr TSkinAttr Margin{"Margin", "0", "Pixels kept free of the thumb's hot spot at both ends of the track.", 0, 0};

// ---- TEXT
inline constexpr TSkinAttr Font{"Font", "the system's font", "The FONT it writes with."};
inline constexpr TSkinAttr FGColor{"FGColor", "black", "The colour of the letters."};
inline constexpr TSkinAttr Justify{"Justify", "Left", "Center or Right."};
inline constexpr TSkinAttr Text{"Text", "none", "A fixed text, shown when no text entity is linked."};
inline constexpr TSkinAttr Caption{"Caption", "none",
                                   "A key of the language table whose text is shown, following the language chosen."};

// ---- LINK, ANIMATION
inline constexpr TSkinAttr URL{"URL", "the text of the linked entity",
                               "The address or file opened with the desktop's handler when clicked; also the text shown."};
inline constexpr TSkinAttr AnimationName{"Name", "none", "A name for the animation; nothing else reads it."};
inline constexpr TSkinAttr Sequence{"Sequence", "none",
                                    "The area whose frames are shown in turn, ten a second."};

// ---- GROUP
inline constexpr TSkinAttr Group{"group", "none",
                                 "The TGROUP whose attributes and children it takes; its own attributes win."};

// ---- the player's elements
inline constexpr TSkinAttr Logo{"logo", "none", "An IMAGE shown in the middle while nothing plays."};
inline constexpr TSkinAttr ListColor{"FGColor", "the list's own", "The colour of the entries."};
inline constexpr TSkinAttr CurrentColor{"CurrentColor", "the list's own", "The colour of the entry playing."};
inline constexpr TSkinAttr SelectColor{"SelectColor", "the list's own", "The colour of selected entries."};
// The limit of 64 is part of the author's text. Nothing in this table enforces it.
inline constexpr TSkinAttr Padding{"Padding", "0", "Pixels between the list's edge and its text (at most 64).", 0, 0};
inline constexpr TSkinAttr ShiftName{"name", "none", "A name for the button; nothing else reads it."};
inline constexpr TSkinAttr Face{"Face", "none", "The faces shown while no modifier key is held."};
inline constexpr TSkinAttr ShiftFace{"Shift_Face", "none", "The faces shown while Shift is held."};
inline constexpr TSkinAttr CtrlFace{"Ctrl_Face", "none", "The faces shown while Ctrl is held."};
inline constexpr TSkinAttr AltFace{"Alt_Face", "none", "The faces shown while Alt is held."};
inline constexpr TSkinAttr Entity{"Entity", "none", "The link run by a click with no modifier key held."};
inline constexpr TSkinAttr ShiftEntity{"Shift_Entity", "none", "The link run by a click with Shift held."};
inline constexpr TSkinAttr CtrlEntity{"Ctrl_Entity", "none", "The link run by a click with Ctrl held."};
inline constexpr TSkinAttr AltEntity{"Alt_Entity", "none", "The link run by a click with Alt held."};

// ---- resources
inline constexpr TSkinAttr ResourceId{"id", "none", "The name controls refer to it by."};
// The default matches TSkinResColor's initial colour, RGBColor(255, 0, 0), so a COLOR without RGB
// and the help page agree.
inline constexpr TSkinAttr RGB{"RGB", "#FF0000", "The colour as #RRGGBB. Ids of the 16 colour names are taken already."};
inline constexpr TSkinAttr FontType{"Type", "a bitmap font", "System for a font of the system; anything else draws letters from a picture."};
inline constexpr TSkinAttr Family{"Family", "the system's font", "System fonts: the font family."};
// Second repeats First, so a loader that reads a pair here would still get 8.
inline constexpr TSkinAttr FontSize{"Size", "8", "System fonts: the size in points.", 8, 8};
inline constexpr TSkinAttr Style{"Style", "regular", "System fonts: Bold for bold letters."};
inline constexpr TSkinAttr Symbols{"Symbols", "none",
                                   "Bitmap fonts: the characters of the picture's glyphs, in order."};
inline constexpr TSkinAttr Pattern{"Pattern", "none",
                                   "Bitmap fonts: the area holding the glyphs side by side, a marker row below them "
                                   "telling where each ends."};
// The @2x rule in this text is carried out by TSkinResImage, which reads the double picture into
// Double.
inline constexpr TSkinAttr File{"file", "none", "The picture file in the skin (BMP, PNG and the other common kinds); on a screen of pixel ratio 2, \"name@2x.ext\" beside \"name.ext\" is drawn instead when it is exactly twice the size."};
inline constexpr TSkinAttr AreaPos{"Pos", "0,0", "The first frame's left and top in the picture.", 0, 0};
inline constexpr TSkinAttr AreaSize{"Size", "10,10", "The size of one frame.", 10, 10};
// Columns times rows gives the frame count, capped at TSkinResImage::MaxAreaFrames. For example,
// Repeat 300,300 asks for 90000 frames, and everything past 65536 is dropped.
inline constexpr TSkinAttr Repeat{"Repeat", "1,1",
                                  "Columns and rows of frames, each frame one pixel apart from the next.", 1, 1};
inline constexpr TSkinAttr Resize{"Resize", "None",
                                  "How a frame fills a larger control: None draws it as it is, Stretch scales it, "
                                  "Split keeps the corners and stretches the middle row and column, Tile draws nothing."};
inline constexpr TSkinAttr Center{"Center", "the middle of the frame",
                                  "Split areas: the middle column and row that are stretched."};
inline constexpr TSkinAttr Mask{"Mask", "none",
                                "Color,<colour>: pixels of exactly that colour are transparent and cut the window's shape."};
inline constexpr TSkinAttr MenuBGColor{"BGColor", "the system's", "The background of the items."};
inline constexpr TSkinAttr ItemLink{"Link", "none (a separator)",
                                    "The link the item runs; its caption is the link's text in the language table. "
                                    "Items inside an item make a submenu."};
// The name is a label for the help page rather than one attribute name. The loader builds the
// numbered names itself, up to SkinMacroCommands, so that constant and this text must change
// together.
inline constexpr TSkinAttr Do{"do1 ... do9", "none", "The links run in order; do10 and later are not read."};

}  // namespace SkinAttr

// The MACROS attributes are numbered; the loader reads this many.
inline constexpr int SkinMacroCommands = 9;

// Where an element stands in a description.
enum class TSkinPlace {
    Resource,  // a direct child of the root
    Part,      // inside a resource
    // Window and Resource are both direct children of the root. This value is what tells the help
    // page that the element becomes a window rather than a resource.
    Window,    // a direct child of the root, built into a window
    Control,   // inside a window or template
};

// One row of the vocabulary: the element's name as matched in a description, where it may stand,
// its help text, whether CommonAttrs also apply, and its own attributes.
struct TSkinElement {
    std::string_view Name;
    TSkinPlace Place;
    std::string_view Meaning;
    // Besides its own, it takes the attributes every control takes.
    bool Common;
    // A span over pointers into the SkinAttr constants, all of which have static storage. Elements
    // written with {} get an empty span and take only the common attributes, or none when Common
    // is false.
    std::span<const TSkinAttr* const> Attributes;
};

namespace SkinVocabulary {

using namespace SkinAttr;
// The order here is the order in which the help page lists the shared attributes for every element
// whose Common is true.
inline constexpr const TSkinAttr* CommonAttrs[] = {&Id, &Hint, &Pos, &Size, &Align, &BGColor, &BG, &Link, &Cursor, &Visible, &Popup};
inline constexpr const TSkinAttr* ColorAttrs[] = {&ResourceId, &RGB};
inline constexpr const TSkinAttr* FontAttrs[] = {&ResourceId, &FontType, &Family, &FontSize, &Style, &Symbols, &Pattern};
// An IMAGE carries only its id and file. Frames and masks belong to its AREA children, listed
// under AreaAttrs.
inline constexpr const TSkinAttr* ImageAttrs[] = {&ResourceId, &File};
inline constexpr const TSkinAttr* AreaAttrs[] = {&ResourceId, &AreaPos, &AreaSize, &Repeat, &Resize, &Center, &Mask};
inline constexpr const TSkinAttr* MenuAttrs[] = {&ResourceId, &MenuBGColor};
// An item has no id or caption attribute. Its caption comes from the language table by the link's
// name, and no Link makes it a separator.
inline constexpr const TSkinAttr* ItemAttrs[] = {&ItemLink};
inline constexpr const TSkinAttr* MacrosAttrs[] = {&ResourceId, &Do};
// WINDOW is also Common, so Size appears in both lists. The common load reads it first, and the
// window loader then reads it again through WindowSize with the 100,100 defaults.
inline constexpr const TSkinAttr* WindowAttrs[] = {&WindowSize, &Resizer, &MinSize};
inline constexpr const TSkinAttr* SliderAttrs[] = {&Axis, &Track, &Bar, &BSize, &BCenter, &Margin};
inline constexpr const TSkinAttr* TextAttrs[] = {&Font, &FGColor, &Justify, &Text, &Caption};
inline constexpr const TSkinAttr* LinkAttrs[] = {&URL};
inline constexpr const TSkinAttr* AnimationAttrs[] = {&AnimationName, &Sequence};
inline constexpr const TSkinAttr* GroupAttrs[] = {&Group};
// Written in lower case like the element names it sits beside. Matching ignores case, so "Logo" in
// a skin still reads it.
inline constexpr const TSkinAttr* VideoAttrs[] = {&Logo};
// ListColor uses the name FGColor, as TEXT's FGColor does. The two are separate entries so that
// each element's help gives its own default.
inline constexpr const TSkinAttr* PlayListAttrs[] = {&ListColor, &CurrentColor, &SelectColor, &Padding};
// Four faces and four links, one of each for no modifier, Shift, Ctrl and Alt. The faces are
// listed first, then the links, in the same modifier order.
inline constexpr const TSkinAttr* ShiftButtonAttrs[] = {&ShiftName, &Face, &ShiftFace, &CtrlFace, &AltFace,
                                                       &Entity, &ShiftEntity, &CtrlEntity, &AltEntity};

using P = TSkinPlace;
// The names keep the mixed case the help page shows, such as Video and PlayList. Resources come
// first, then WINDOW, then the controls. TGROUP takes the common attributes although it stands at
// the root, because it is built as a control where a GROUP names it.
inline constexpr TSkinElement Elements[] = {
    {"COLOR", P::Resource, "A named colour.", false, ColorAttrs},
    {"FONT", P::Resource, "A font: one of the system's, or letters drawn from a picture.", false, FontAttrs},
    {"IMAGE", P::Resource, "A picture file and the named areas cut from it.", false, ImageAttrs},
    {"AREA", P::Part, "Inside IMAGE: a named row or grid of equally sized frames.", false, AreaAttrs},
    {"MENU", P::Resource, "A popup menu.", false, MenuAttrs},
    {"ITEM", P::Part, "Inside MENU (any element name will do): one item.", false, ItemAttrs},
    {"MACROS", P::Resource, "A list of links run one after the other by Application.RunMacros(id).", false, MacrosAttrs},
    {"TGROUP", P::Resource, "A template of a control with its children, built where a GROUP names it.", true, {}},
    {"WINDOW", P::Window, "A window of the player; Main is the one shown at start. Windows a skin leaves out come from the built-in skin.", true, WindowAttrs},
    {"PANEL", P::Control, "A plain control: a picture, a colour, a place for other controls. Unknown element names make panels too.", true, {}},
    {"BUTTON", P::Control, "Runs its link when clicked; shows the linked value's state with its faces.", true, {}},
    {"SLIDER", P::Control, "Shows and sets a ranged value (position, volume) with a thumb on a track.", true, SliderAttrs},
    {"TEXT", P::Control, "Shows a text: the linked text entity, a language text or a fixed text.", true, TextAttrs},
    {"LINK", P::Control, "A web link, opened with the desktop's handler when clicked.", true, LinkAttrs},
    {"ANIMATION", P::Control, "Shows the frames of an area in turn.", true, AnimationAttrs},
    {"DIAGRAM", P::Control, "Draws the last 400 seconds of its linked value (0 to 100) as yellow bars.", true, {}},
    {"RESIZER", P::Control, "A grip that resizes its parent panel: Align Left or Right for the width, Top or Bottom for the height.", true, {}},
    {"GROUP", P::Control, "Builds the TGROUP it names here.", true, GroupAttrs},
    {"Video", P::Control, "Where the film is shown.", true, VideoAttrs},
    {"PlayList", P::Control, "The playlist; link it to PlayList.", true, PlayListAttrs},
    {"ShiftButton", P::Control, "A button whose faces and link change while Shift, Ctrl or Alt is held.", true, ShiftButtonAttrs},
};

}  // namespace SkinVocabulary

// The span views a constexpr array with static storage, so callers may keep it and its string
// views for the program's whole run.
inline std::span<const TSkinElement> SkinElements() { return SkinVocabulary::Elements; }
// Callers combine this list with an element's own Attributes whenever that element's Common is
// true. It is the same storage that every such element shares.
inline std::span<const TSkinAttr* const> CommonSkinAttributes() { return SkinVocabulary::CommonAttrs; }
