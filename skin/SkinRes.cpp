/*
 * Loads a skin's resources (colours, fonts, images with their areas, menus and macros) from an XML
 * tree and a stream pack, and hands them to the rest of the skin by kind and id.
 * TSkinResManager::Load first adds sixteen named colours, then creates one resource per recognised
 * child element and calls its Load before adding it, so a resource can only look up those listed
 * before it. Lookups scan the list in order and stop at the first case-insensitive match. Menus
 * are drawn by one shared TSkinMenuStyle, which reads caption and shortcut from the option text
 * that TSkinMenu::initStyleOption builds. Images decode one bitmap and, when a screen needs it, a
 * double-size companion that every area pack of the image shares.
 */
#include "SkinRes.h"

#include "Entities.h"
#include "Keyboard.h"
#include "Language.h"
#include "MultiLog.h"
#include "SkinLayout.h"
#include "SkinVocabulary.h"
#include "StrPack.h"
#include "TextUtils.h"
#include "XMLTree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>

// Text that is valid UTF-8 is decoded as it is; anything else goes through Cp1251ToUtf8 first, so
// older single-byte skin files still read.
QString SkinText(std::string_view Text)
{
    if (IsValidUtf8(Text))
        return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const std::string Converted = Cp1251ToUtf8(Text);
    return QString::fromUtf8(Converted.data(), static_cast<qsizetype>(Converted.size()));
}

// The first character (normally '#') is skipped and at most the next six are read as hex digits;
// any other character gives none. Fewer digits are not padded: "#FFF" yields the value 0xFFF, not
// white, and a lone "#" is rejected by the length test.
std::optional<TColor> ParseHexColor(std::string_view Text)
{
    if (Text.size() < 2)
        return std::nullopt;
    const std::string_view Digits = Text.substr(1, 6);
    uint32_t Value = 0;
    for (char C : Digits) {
        int Digit;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (C >= 'a' && C <= 'f')
            Digit = C - 'a' + 10;
        else if (C >= 'A' && C <= 'F')
            Digit = C - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts in four bits, so six digits fill 24 bits and the shifts below pick out
        // red (>>16), green (>>8) and blue.
        Value = Value << 4 | static_cast<uint32_t>(Digit);
    }
    return RGBColor(static_cast<int>(Value >> 16), static_cast<int>(Value >> 8), static_cast<int>(Value));
}

// ---------------------------------------------------------------- COLOR

void TSkinResColor::Load(const TXMLNode& Element, TStreamPack*)
{
    Id = Element.AttributeValue(SkinAttr::ResourceId.Name);
    // A missing or malformed RGB attribute gives red, the same fallback ColorByName uses for a bad
    // '#' value.
    Color = ParseHexColor(Element.AttributeValue(SkinAttr::RGB.Name)).value_or(RGBColor(255, 0, 0));
}

// ---------------------------------------------------------------- FONT

namespace {

// Decodes like SkinText and returns one element per code point, so a character outside the basic
// plane counts as one glyph rather than two UTF-16 units.
std::u32string ToCharacters(std::string_view Text)
{
    const QList<uint> Codes = SkinText(Text).toUcs4();
    return std::u32string(Codes.begin(), Codes.end());
}

}  // namespace

void TSkinResFont::Load(const TXMLNode& Element, TStreamPack*)
{
    Id = Element.AttributeValue(SkinAttr::ResourceId.Name);
    IsSystem = SameText(Element.AttributeValue(SkinAttr::FontType.Name), "System");
    if (IsSystem) {
        Font = QFont(SkinText(Element.AttributeValue(SkinAttr::Family.Name)));
        // A size far beyond any screen would only cost time in every paint.
        const int Size = std::clamp(ParseSkinInt(Element.AttributeValue(SkinAttr::FontSize.Name)).value_or(SkinAttr::FontSize.First), -1000, 1000);
        // The clamp comes before the sign test; a size of 0 sets neither, leaving the font's
        // default size.
        if (Size > 0)
            Font.setPointSize(Size);
        else if (Size < 0)
            Font.setPixelSize(-Size);  // negative sizes are pixel heights
        Font.setBold(SameText(Element.AttributeValue(SkinAttr::Style.Name), "Bold"));
    } else {
        Symbols = Element.AttributeValue(SkinAttr::Symbols.Name);
        FSymbols = ToCharacters(Symbols);
        // ImageByRef only sees resources already in the manager's list, so the IMAGE must stand
        // before this FONT in the skin; otherwise Pattern stays null and the font draws nothing
        // and measures 0.
        Pattern = Manager->ImageByRef(Element.AttributeValue(SkinAttr::Pattern.Name));
        if (Pattern)
            Pattern->SplitGlyphs();
    }
}

// Glyph frames are numbered from 1 in Symbols order, the last occurrence of a repeated character
// wins, and an unlisted character also gets 1. With Symbols "ABC", 'C' gives 3 and 'Z' gives 1, so
// it is drawn as 'A'.
int TSkinResFont::GlyphIndex(char32_t Character) const
{
    const size_t Place = FSymbols.rfind(Character);
    return Place == std::u32string::npos ? 1 : static_cast<int>(Place) + 1;
}

void TSkinResFont::DrawText(QPainter& Canvas, const QRect& Rect, std::string_view Text) const
{
    if (IsSystem) {
        Canvas.save();
        Canvas.setFont(Font);
        Canvas.setClipRect(Rect, Qt::IntersectClip);
        // drawText at a point takes it as the baseline; adding the ascent puts the top of the text
        // at the top of Rect.
        Canvas.drawText(Rect.topLeft() + QPoint(0, QFontMetrics(Font, Canvas.device()).ascent()), SkinText(Text));
        Canvas.restore();
        return;
    }
    if (!Pattern)
        return;
    // Pattern glyphs run left to right at their own frame widths, each stretched over the full
    // height of Rect, with a one-pixel gap between them.
    int X = Rect.x();
    for (char32_t C : ToCharacters(Text)) {
        const int Glyph = GlyphIndex(C);
        const int Width = Pattern->FrameSize(Glyph).width();
        Pattern->DrawFrame(Glyph, Canvas, X, Rect.y(), X + Width, Rect.y() + Rect.height());
        X += Width + 1;
    }
}

// Follows DrawText's advance exactly: every glyph adds its width plus one, trailing gap included,
// so two glyphs 5 and 6 wide measure 13.
int TSkinResFont::TextWidth(QPainter& Canvas, std::string_view Text) const
{
    if (IsSystem)
        return QFontMetrics(Font, Canvas.device()).horizontalAdvance(SkinText(Text));
    if (!Pattern)
        return 0;
    int Width = 0;
    for (char32_t C : ToCharacters(Text))
        Width += Pattern->FrameSize(GlyphIndex(C)).width() + 1;
    return Width;
}

// ---------------------------------------------------------------- IMAGE

namespace {

// Whole stream to bytes; false when it cannot be read to its end.
bool ReadStream(TStream& Stream, QByteArray& Bytes)
{
    // Only what remains after the current position is read; a negative size or one past 32 bits is
    // refused before the buffer is sized.
    const int64_t Size = Stream.Size() - Stream.Position();
    if (Size < 0 || Size > std::numeric_limits<int32_t>::max())
        return false;
    Bytes.resize(static_cast<qsizetype>(Size));
    return Stream.ReadExact(Bytes.data(), Size);
}

// The picture in the rest of Stream; false when it cannot be read or is no
// picture. A memory stream (every ZIP member) is decoded where it lies: a
// copy of a large sheet costs as much as decoding it.
bool ReadPicture(TStream& Stream, QImage& Picture)
{
    if (auto* Memory = dynamic_cast<TMemoryStream*>(&Stream)) {
        const int64_t At = Stream.Position(), Size = Stream.Size() - At;
        if (At < 0 || Size <= 0 || Size > std::numeric_limits<int32_t>::max())
            return false;
        // fromRawData wraps the stream's own bytes without copying them; the stream outlives Bytes
        // because both end with this call.
        const QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Memory->Data().data()) + At,
                                                         static_cast<qsizetype>(Size));
        return Picture.loadFromData(Bytes);
    }
    QByteArray Bytes;
    // An empty stream fails before any decoding is tried.
    return ReadStream(Stream, Bytes) && !Bytes.isEmpty() && Picture.loadFromData(Bytes);
}

// The double-size picture of File, when the pack holds one that is exactly
// twice the bitmap; anything else is logged and the bitmap is drawn scaled.
std::shared_ptr<QImage> LoadDouble(TStreamPack& Pack, const std::string& File, const QImage& Bitmap)
{
    // An empty name means the file has no double-size form, and nothing is opened.
    const std::string Name = DoubleSizeName(File);
    std::unique_ptr<TStream> Stream = Name.empty() ? nullptr : Pack.Open(Name);
    // A folder gives none for a missing file, a ZIP archive an empty stream.
    if (!Stream || Stream->Size() - Stream->Position() <= 0)
        return nullptr;
    QImage Loaded;
    if (!ReadPicture(*Stream, Loaded)) {
        LogWrite("Skin picture " + Name + " is not readable, " + File + " is drawn scaled");
        return nullptr;
    }
    if (!FitsAsDouble(Bitmap.size(), Loaded.size())) {
        LogWrite("Skin picture " + Name + " is " + std::to_string(Loaded.width()) + "x" + std::to_string(Loaded.height()) +
                 ", not twice " + std::to_string(Bitmap.width()) + "x" + std::to_string(Bitmap.height()) + ": " + File +
                 " is drawn scaled");
        return nullptr;
    }
    // The companion gets the same RGB32 format as the bitmap; a failed conversion is treated like
    // a missing companion.
    auto Double = std::make_shared<QImage>(Loaded.convertToFormat(QImage::Format_RGB32));
    return Double->isNull() ? nullptr : Double;
}

}  // namespace

void TSkinResImage::Load(const TXMLNode& Element, TStreamPack* Pack)
{
    Id = Element.AttributeValue(SkinAttr::ResourceId.Name);
    // Packs and Double are emptied first so a reload never keeps areas or a companion from an
    // earlier load.
    Packs.clear();
    Double.reset();
    // A member the pack cannot open leaves the bitmap empty; one that is
    // there but is no readable picture ends the load with no packs at all.
    const std::string File = Element.AttributeValue(SkinAttr::File.Name);
    std::unique_ptr<TStream> Stream = Pack ? Pack->Open(File) : nullptr;
    auto Bitmap32 = std::make_shared<QImage>();
    if (Stream) {
        QImage Loaded;
        if (!ReadPicture(*Stream, Loaded))
            return;
        *Bitmap32 = Loaded.convertToFormat(QImage::Format_RGB32);
        if (Bitmap32->isNull())
            return;
        // The bitmap's stream is closed before the companion is opened, so at most one member is
        // open at a time.
        Stream.reset();
        if (Manager->WantsDoubles())
            Double = LoadDouble(*Pack, File, *Bitmap32);
    }
    // Bitmap is only replaced here; the early returns above keep the old bitmap but leave Packs
    // empty, and ImageByRef then finds nothing for this image.
    Bitmap = Bitmap32;

    auto Whole = std::make_unique<TImagePack>(Bitmap, Double);
    // Pack 0 covers the whole bitmap as one frame; ImageByRef falls back to it when a reference
    // names no area or an unknown one.
    Whole->AddFrame(0, 0, Bitmap->width(), Bitmap->height());
    Packs.push_back(std::move(Whole));

    for (const auto& Child : Element.Children) {
        if (!SameText(Child->Name, "Area"))
            continue;
        const TXMLNode& Area = *Child;
        auto Pack = std::make_unique<TImagePack>(Bitmap, Double);
        Pack->Id = Area.AttributeValue(SkinAttr::ResourceId.Name);
        const std::string Resize = Area.AttributeValue(SkinAttr::Resize.Name);
        // Any other Resize value leaves the pack's default mode.
        if (SameText(Resize, "Stretch"))
            Pack->Resize = TResizeMode::Stretch;
        else if (SameText(Resize, "Tile"))
            Pack->Resize = TResizeMode::Tile;
        else if (SameText(Resize, "Split"))
            Pack->Resize = TResizeMode::Split;
        const auto [Width, Height] = ParseNumberPair(Area.AttributeValue(SkinAttr::AreaSize.Name), SkinAttr::AreaSize.First, SkinAttr::AreaSize.Second);
        if (Pack->Resize == TResizeMode::Split) {
            // Center defaults to half the area size, rounded down: a 21x9 area gets (10,4).
            const auto [Cx, Cy] = ParseNumberPair(Area.AttributeValue(SkinAttr::Center.Name), Width / 2, Height / 2);
            Pack->Center = QPoint(Cx, Cy);
        }
        const std::string Mask = Area.AttributeValue(SkinAttr::Mask.Name);
        const size_t Comma = Mask.find(',');
        // "Color,Name" hands everything after the first comma to ColorByName, so both "#RRGGBB"
        // and named colours work; "Single" calls SetMask with no colour; anything else sets no
        // mask.
        if (Comma != std::string::npos && SameText(std::string_view(Mask).substr(0, Comma), "Color"))
            Pack->SetMask(Manager->ColorByName(std::string_view(Mask).substr(Comma + 1)));
        else if (SameText(Mask, "Single"))
            Pack->SetMask();
        const auto [Columns, Rows] = ParseNumberPair(Area.AttributeValue(SkinAttr::Repeat.Name), SkinAttr::Repeat.First, SkinAttr::Repeat.Second);
        const auto [X, Y] = ParseNumberPair(Area.AttributeValue(SkinAttr::AreaPos.Name), SkinAttr::AreaPos.First, SkinAttr::AreaPos.Second);
        // Frames form a grid read row by row, each one pixel past the last. AreaPos 10,20, size
        // 16x16 and Repeat 3,2 give x = 10, 27, 44 on y = 20, then the same on y = 37. Count caps
        // the total at MaxAreaFrames; zero or negative Rows or Columns give no frames.
        int Count = 0;
        for (int64_t Row = 0; Row < Rows && Count < MaxAreaFrames; ++Row)
            for (int64_t Col = 0; Col < Columns && Count < MaxAreaFrames; ++Col, ++Count) {
                // Computed in 64 bits so a large position, size or index cannot overflow before
                // the range check.
                const int64_t FrameX = X + Col * (int64_t(Width) + 1);
                const int64_t FrameY = Y + Row * (int64_t(Height) + 1);
                // Frames past the coordinate range cannot lie in any bitmap.
                if (FrameX > std::numeric_limits<int>::max() || FrameX < std::numeric_limits<int>::min() ||
                    FrameY > std::numeric_limits<int>::max() || FrameY < std::numeric_limits<int>::min()) {
                    // Setting Count to the cap also ends the outer loop, which the break alone
                    // would not.
                    Count = MaxAreaFrames;
                    break;
                }
                Pack->AddFrame(static_cast<int>(FrameX), static_cast<int>(FrameY), Width, Height);
            }
        Packs.push_back(std::move(Pack));
    }
}

// ---------------------------------------------------------------- MENU

TSkinMenu::TSkinMenu(TSkinResMenu* Resource, QWidget* Parent) : QMenu(Parent), FResource(Resource)
{
    // Every skin menu and submenu uses the manager's one style, created on first use.
    setStyle(Resource->Manager->MenuStyle());
    // Every row is the skin's, leading and doubled separators included.
    setSeparatorsCollapsible(false);
}

void TSkinMenu::initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const
{
    QMenu::initStyleOption(Option, Action);
    // The style sees only the option: caption and shortcut travel in its
    // text, split by a tab. The action's own text has no tab, so the menu
    // adds no shortcut column of its own.
    if (auto* Item = dynamic_cast<const TEntMenuItem*>(Action))
        Option->text = Item->text() + QLatin1Char('\t') + Item->ShortcutText;
}

TEntMenuItem::TEntMenuItem(TSkinResMenu* Resource, std::string ALink, QObject* Parent)
    : QAction(Parent), Link(std::move(ALink))
{
    // Separators keep "-", the caption the drawing and measuring code also uses for a separator
    // row.
    setText(QStringLiteral("-"));
    if (Link.empty()) {
        setSeparator(true);
        return;
    }
    // This caption lasts until the menu is first shown; UpdateItems sets it again on every popup.
    setText(SkinText(Resource->Manager->Translate("Entity." + Link)));
    // A menu command runs once the menu has closed, as a menu's command
    // message would, so a command that replaces the skin (and this menu)
    // never pulls the menu from under its own click.
    TEntityManager* Entities = Resource->Manager->Entities;
    // Entities is captured now; the link is checked again when the queued call runs.
    connect(this, &QAction::triggered, this, [this, Entities] {
        if (Entities && !Link.empty())
            Entities->Execute(std::string(Link));
    }, Qt::QueuedConnection);
}

namespace {

// The application-workspace colour of the desktop palette.
QColor WorkspaceColor(const QPalette& Palette) { return Palette.color(QPalette::Dark); }

}  // namespace

// Without a skin background the desktop palette is used as it is; with one, only Button is
// replaced, plus the text, gutter and highlight-text roles when the background is dark.
QPalette MenuPalette(const QPalette& Base, const std::optional<QColor>& Background)
{
    if (!Background)
        return Base;
    QPalette Colors = Base;
    const QColor Back = *Background;
    Colors.setColor(QPalette::Button, Back);
    // Dark means grey level under 128: a background of (40,40,40) counts as dark, (200,200,200)
    // does not.
    if (qGray(Back.rgb()) < 128) {
        // A dark menu: light captions and a gutter a shade lighter than the menu.
        Colors.setColor(QPalette::ButtonText, QColor(0xEE, 0xF0, 0xF4));
        Colors.setColor(QPalette::Dark, Back.lighter(140));
        Colors.setColor(QPalette::HighlightedText, Qt::white);
    }
    return Colors;
}

// Width is caption plus 32 plus shortcut: a 60-pixel caption with a 30-pixel shortcut gives 122.
// Separators are 3 pixels tall, other rows the font height plus 7.
QSize MeasureMenuItem(const QFontMetrics& Metrics, const QString& Caption, const QString& ShortcutText)
{
    const int Width = Metrics.horizontalAdvance(Caption) + 32 + Metrics.horizontalAdvance(ShortcutText);
    if (Caption == QStringLiteral("-"))
        return {Width, 3};
    return {Width, Metrics.height() + 7};
}

void DrawMenuItem(QPainter& Canvas, const QRect& Rect, const QString& Caption, const QString& ShortcutText,
                  bool Selected, const QColor& Background, const QPalette& Palette)
{
    // Right and bottom follow the skin's x + width convention, not QRect::right().
    const int L = Rect.x(), T = Rect.y(), R = Rect.x() + Rect.width(), B = Rect.y() + Rect.height();
    // A selected row is filled wholly with the highlight; an unselected one gets a 20-pixel gutter
    // in the workspace colour and the menu background beyond it.
    if (Selected) {
        Canvas.fillRect(Rect, Palette.color(QPalette::Highlight));
    } else {
        Canvas.fillRect(QRect(L, T, 20, B - T), WorkspaceColor(Palette));
        Canvas.fillRect(QRect(L + 20, T, R - L - 20, B - T), Background);
    }
    if (Caption == QStringLiteral("-")) {
        // A separator leaves one pixel above and below, so on its 3-pixel row it draws a 1-pixel
        // line in the middle.
        Canvas.fillRect(QRect(L, T + 1, R - L, B - T - 2), WorkspaceColor(Palette));
        return;
    }
    const QFontMetrics Metrics = Canvas.fontMetrics();
    Canvas.setPen(Palette.color(Selected ? QPalette::HighlightedText : QPalette::ButtonText));
    const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // The caption starts 2 pixels past the gutter; the shortcut is right-aligned 5 pixels in from
    // the right edge.
    Canvas.drawText(QRect(L + 22, T + 3, std::max(0, R - L), Metrics.height()), Flags, Caption);
    if (!ShortcutText.isEmpty()) {
        const int Width = Metrics.horizontalAdvance(ShortcutText);
        Canvas.drawText(QRect(R - 5 - Width, T + 3, Width, Metrics.height()), Flags, ShortcutText);
    }
}

void TSkinMenuStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                                 const QWidget* Widget) const
{
    const auto* Menu = dynamic_cast<const TSkinMenu*>(Widget);
    // The area below the last row is filled in the menu background so it matches the rows.
    if (Element == CE_MenuEmptyArea && Menu) {
        Painter->fillRect(Option->rect, Menu->Resource()->Background(Option->palette));
        return;
    }
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Element != CE_MenuItem || !Item || !Menu) {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        return;
    }
    if (Item->menuItemType == QStyleOptionMenuItem::Scroller || Item->menuItemType == QStyleOptionMenuItem::TearOff ||
        Item->menuItemType == QStyleOptionMenuItem::EmptyArea || Item->menuItemType == QStyleOptionMenuItem::Margin) {
        Painter->fillRect(Item->rect, Menu->Resource()->Background(Item->palette));
        return;
    }
    const qsizetype Tab = Item->text.indexOf(QLatin1Char('\t'));
    // Separators use the "-" caption whatever their text; with no tab, left(-1) returns the whole
    // text and the shortcut is empty.
    const QString Caption = Item->menuItemType == QStyleOptionMenuItem::Separator ? QStringLiteral("-")
                                                                                  : Item->text.left(Tab);
    const QString Shortcut = Tab < 0 ? QString() : Item->text.mid(Tab + 1);
    Painter->save();
    Painter->setFont(Menu->font());
    // A separator is never drawn highlighted, even when the menu reports it as selected.
    const bool Selected = (Item->state & State_Selected) && Item->menuItemType != QStyleOptionMenuItem::Separator;
    const QPalette Colors = Menu->Resource()->Colors(Item->palette);
    DrawMenuItem(*Painter, Item->rect, Caption, Shortcut, Selected, Menu->Resource()->Background(Item->palette), Colors);
    if (Item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The submenu arrow the desktop adds to owner-drawn rows.
        const int Size = 4, Cx = Item->rect.x() + Item->rect.width() - 8, Cy = Item->rect.center().y();
        const std::array Points{QPoint(Cx - Size / 2, Cy - Size), QPoint(Cx + Size / 2, Cy), QPoint(Cx - Size / 2, Cy + Size)};
        Painter->setPen(Qt::NoPen);
        Painter->setBrush(Colors.color(Selected ? QPalette::HighlightedText : QPalette::ButtonText));
        Painter->drawPolygon(Points.data(), static_cast<int>(Points.size()));
    }
    Painter->restore();
}

void TSkinMenuStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                                   const QWidget* Widget) const
{
    const auto* Menu = dynamic_cast<const TSkinMenu*>(Widget);
    // The panel is filled with the menu background and framed with the gutter colour; the
    // rectangle is shrunk by one so the 1-pixel outline stays inside it.
    if (Menu && Element == PE_PanelMenu) {
        Painter->fillRect(Option->rect, Menu->Resource()->Background(Option->palette));
        Painter->setPen(WorkspaceColor(Menu->Resource()->Colors(Option->palette)));
        Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    if (Menu && Element == PE_FrameMenu) {
        Painter->setPen(WorkspaceColor(Menu->Resource()->Colors(Option->palette)));
        Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}

QSize TSkinMenuStyle::sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                                       const QWidget* Widget) const
{
    const auto* Menu = dynamic_cast<const TSkinMenu*>(Widget);
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Type != CT_MenuItem || !Menu || !Item)
        return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    // Caption and shortcut are split exactly as in drawControl, so measured and drawn rows agree.
    const qsizetype Tab = Item->text.indexOf(QLatin1Char('\t'));
    const QString Caption = Item->menuItemType == QStyleOptionMenuItem::Separator ? QStringLiteral("-")
                                                                                  : Item->text.left(Tab);
    const QString Shortcut = Tab < 0 ? QString() : Item->text.mid(Tab + 1);
    return MeasureMenuItem(QFontMetrics(Menu->font()), Caption, Shortcut);
}

int TSkinMenuStyle::pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const
{
    if (dynamic_cast<const TSkinMenu*>(Widget)) {
        switch (Metric) {
        // A one-pixel panel matches the border drawPrimitive draws; the zero margins let rows
        // reach that border.
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuTearoffHeight:
        case PM_MenuDesktopFrameWidth: return 0;
        default: break;
        }
    }
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
}

TSkinResMenu::TSkinResMenu(TSkinResManager* Manager)
    : TSkinResource(Manager, TSkinResKind::Menu), Menu(std::make_unique<TSkinMenu>(this, nullptr))
{
    // Only the top-level menu refreshes on showing; Popup walks its submenus from there.
    QObject::connect(Menu.get(), &QMenu::aboutToShow, Menu.get(), [this] { Popup(); });
}

TSkinResMenu::~TSkinResMenu() = default;

void TSkinResMenu::Load(const TXMLNode& Element, TStreamPack*)
{
    Id = Element.AttributeValue(SkinAttr::ResourceId.Name);
    // Cleared first so reloading the resource replaces its rows rather than adding to them.
    Menu->clear();
    BuildItems(Menu.get(), Element);
    // Kept as a name and resolved through ColorByName at paint time, so "#RRGGBB" and named
    // colours both work.
    BGColor = Element.AttributeValue(SkinAttr::MenuBGColor.Name);
}

// Every child element becomes a row whatever its element name; a child with children of its own
// also gets a submenu built the same way.
void TSkinResMenu::BuildItems(TSkinMenu* Parent, const TXMLNode& Element)
{
    for (const auto& Child : Element.Children) {
        auto* Item = new TEntMenuItem(this, Child->AttributeValue(SkinAttr::ItemLink.Name), Parent);  // owned by Parent
        Parent->addAction(Item);
        if (!Child->Children.empty()) {
            auto* Submenu = new TSkinMenu(this, Parent);  // owned by Parent
            Item->setMenu(Submenu);
            BuildItems(Submenu, *Child);
        }
    }
}

void TSkinResMenu::Popup()
{
    // Shortcuts for menu rows are always looked up in the "Main" section.
    Section = "Main";
    UpdateItems(Menu.get());
}

void TSkinResMenu::UpdateItems(QMenu* Parent)
{
    for (QAction* Action : Parent->actions()) {
        auto* Item = dynamic_cast<TEntMenuItem*>(Action);
        if (!Item)
            continue;
        // Separators (empty link) keep their "-" caption and get no shortcut.
        if (!Item->Link.empty()) {
            // A row that opens a submenu shows its arrow where the key would go.
            Item->ShortcutText =
                Item->menu() ? QString() : SkinText(ReadableKeyName(Manager->ShortcutFor(Section, Item->Link)));
            // The shortcut is part of the row's size: a changed data value
            // makes the menu measure its rows again.
            Item->setData(Item->ShortcutText);
            Item->setText(SkinText(Manager->Translate(Item->Link)));
        }
        if (QMenu* Submenu = Item->menu())
            UpdateItems(Submenu);
    }
}

// An empty BGColor uses the palette's Button colour; a name ColorByName does not know gives black.
QColor TSkinResMenu::Background(const QPalette& Palette) const
{
    if (BGColor.empty())
        return Palette.color(QPalette::Button);
    return ToQColor(Manager->ColorByName(BGColor));
}

QPalette TSkinResMenu::Colors(const QPalette& Base) const
{
    return MenuPalette(Base, BGColor.empty() ? std::nullopt : std::optional<QColor>(Background(Base)));
}

// ---------------------------------------------------------------- MACROS

void TSkinResMacros::Load(const TXMLNode& Element, TStreamPack*)
{
    Id = Element.AttributeValue(SkinAttr::ResourceId.Name);
    Commands.clear();
    // Attributes do1, do2 and on are read in order; an empty or missing one is skipped and the
    // later ones still load.
    for (char N = '1'; N < '1' + SkinMacroCommands; ++N) {
        std::string Command = Element.AttributeValue(std::string("do") + N);
        if (!Command.empty())
            Commands.push_back(std::move(Command));
    }
}

void TSkinResMacros::Run() const
{
    if (!Manager->Entities)
        return;
    // A command may reload the skin and free this resource: run from a copy.
    const std::vector<std::string> List = Commands;
    // The manager may go with the resource, so its Entities pointer is copied before the first
    // command runs.
    TEntityManager* Entities = Manager->Entities;
    for (const std::string& Command : List)
        Entities->Execute(Command);
}

// ---------------------------------------------------------------- manager

TSkinResManager::TSkinResManager(TEntityManager* Entities, TKeyboardManager* Keyboard, TLanguageManager* Language)
    : Entities(Entities), Keyboard(Keyboard), Language(Language)
{
}

TSkinResManager::~TSkinResManager() { Clear(); }

TSkinMenuStyle* TSkinResManager::MenuStyle()
{
    // Created on first use and kept for the manager's lifetime, since every skin menu points at
    // it.
    if (!FMenuStyle)
        FMenuStyle = std::make_unique<TSkinMenuStyle>();
    return FMenuStyle.get();
}

// Dropping the resources also drops the menus they own.
void TSkinResManager::Clear() { Resources.clear(); }

bool TSkinResManager::WantsDoubles() const
{
    // An explicit ReadDoubles setting wins over the screens.
    if (ReadDoubles)
        return *ReadDoubles;
    // Without a GUI application there are no screens to ask, so no doubles are read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QList<QScreen*> Screens = QGuiApplication::screens();
    return std::any_of(Screens.begin(), Screens.end(),
                       [](const QScreen* Screen) { return ArtScale(Screen->devicePixelRatio(), true) == 2; });
}

// Nothing is cleared here: resources from an earlier Load stay ahead of the new ones and win every
// lookup, so Clear must come first on a reload.
void TSkinResManager::Load(const TXMLNode* Root, TStreamPack* Pack)
{
    LogWrite("+TSkinResManager.Load");
    struct TNamedColor {
        const char* Name;
        TColor Color;
    };
    // These go in before the skin's own resources, and lookups take the first match, so a skin
    // COLOR with one of these names is never found.
    static constexpr std::array<TNamedColor, 16> NamedColors{{
        {"Black", RGBColor(0x00, 0x00, 0x00)},   {"Maroon", RGBColor(0x80, 0x00, 0x00)},
        {"Green", RGBColor(0x00, 0x80, 0x00)},   {"Olive", RGBColor(0x80, 0x80, 0x00)},
        {"Navy", RGBColor(0x00, 0x00, 0x80)},    {"Purple", RGBColor(0x80, 0x00, 0x80)},
        {"Teal", RGBColor(0x00, 0x80, 0x80)},    {"Gray", RGBColor(0x80, 0x80, 0x80)},
        {"Silver", RGBColor(0xC0, 0xC0, 0xC0)},  {"Red", RGBColor(0xFF, 0x00, 0x00)},
        {"Lime", RGBColor(0x00, 0xFF, 0x00)},    {"Yellow", RGBColor(0xFF, 0xFF, 0x00)},
        {"Blue", RGBColor(0x00, 0x00, 0xFF)},    {"Fuchsia", RGBColor(0xFF, 0x00, 0xFF)},
        {"Aqua", RGBColor(0x00, 0xFF, 0xFF)},    {"White", RGBColor(0xFF, 0xFF, 0xFF)},
    }};
    for (const TNamedColor& Named : NamedColors) {
        auto Color = std::make_unique<TSkinResColor>(this);
        Color->Id = Named.Name;
        Color->Color = Named.Color;
        Resources.push_back(std::move(Color));
    }
    if (Root) {
        for (const auto& Child : Root->Children) {
            LogWrite("<" + Child->Name + " id=\"" + Child->AttributeValue("id") + "\">");
            std::unique_ptr<TSkinResource> Resource;
            if (SameText(Child->Name, "COLOR"))
                Resource = std::make_unique<TSkinResColor>(this);
            else if (SameText(Child->Name, "FONT"))
                Resource = std::make_unique<TSkinResFont>(this);
            else if (SameText(Child->Name, "MENU"))
                Resource = std::make_unique<TSkinResMenu>(this);
            else if (SameText(Child->Name, "IMAGE"))
                Resource = std::make_unique<TSkinResImage>(this);
            else if (SameText(Child->Name, "MACROS"))
                Resource = std::make_unique<TSkinResMacros>(this);
            // Elements other than the five known names are skipped.
            if (!Resource)
                continue;
            // Loaded before it is added, so while loading it sees only resources listed earlier.
            Resource->Load(*Child, Pack);
            Resources.push_back(std::move(Resource));
        }
    }
    LogWrite("-TSkinResManager.Load");
}

// A linear scan that returns the first resource of the kind whose id matches without regard to
// case; null when none does.
TSkinResource* TSkinResManager::FindResource(TSkinResKind Kind, std::string_view Id) const
{
    for (const auto& Resource : Resources)
        if (Resource->Kind == Kind && SameText(Resource->Id, Id))
            return Resource.get();
    return nullptr;
}

TSkinResFont* TSkinResManager::FindFont(std::string_view Id) const
{
    // The cast holds because each Kind is only given to its own resource class.
    return static_cast<TSkinResFont*>(FindResource(TSkinResKind::Font, Id));
}

TSkinResMenu* TSkinResManager::FindMenu(std::string_view Id) const
{
    return static_cast<TSkinResMenu*>(FindResource(TSkinResKind::Menu, Id));
}

TSkinResMacros* TSkinResManager::FindMacros(std::string_view Id) const
{
    return static_cast<TSkinResMacros*>(FindResource(TSkinResKind::Macros, Id));
}

// "#00FF00" is parsed as hex, with red when malformed; "Teal" finds the colour resource; an
// unknown name gives black.
TColor TSkinResManager::ColorByName(std::string_view Name) const
{
    if (!Name.empty() && Name.front() == '#')
        return ParseHexColor(Name).value_or(RGBColor(255, 0, 0));
    if (auto* Color = static_cast<TSkinResColor*>(FindResource(TSkinResKind::Color, Name)))
        return Color->Color;
    return RGBColor(0, 0, 0);
}

// A reference is "Image.Area", split at the first dot: "Buttons.Play" gives area Play of image
// Buttons, while "Buttons" or an unknown area gives the whole-bitmap pack. An image with no packs
// gives null.
TImagePack* TSkinResManager::ImageByRef(std::string_view Ref) const
{
    const size_t Dot = Ref.find('.');
    const std::string_view ImageId = Ref.substr(0, Dot);
    const std::string_view AreaId = Dot == std::string_view::npos ? std::string_view() : Ref.substr(Dot + 1);
    auto* Image = static_cast<TSkinResImage*>(FindResource(TSkinResKind::Image, ImageId));
    if (!Image || Image->Packs.empty())
        return nullptr;
    if (!AreaId.empty())
        for (const auto& Pack : Image->Packs)
            if (SameText(Pack->Id, AreaId))
                return Pack.get();
    return Image->Packs.front().get();
}

std::string TSkinResManager::Translate(std::string_view Key) const
{
    // Without a language manager the key comes back in angle brackets, so untranslated text stays
    // visible.
    if (Language)
        return Language->Translate(Key);
    return "<" + std::string(Key) + ">";
}

std::optional<std::string> TSkinResManager::FindText(std::string_view Key) const
{
    if (!Language)
        return std::nullopt;
    return Language->Find(Key);
}

std::string TSkinResManager::ShortcutFor(std::string_view Section, std::string_view Link) const
{
    // Empty without a keyboard manager, which leaves a menu row with no shortcut text.
    return Keyboard ? Keyboard->FindKey(Section, Link) : std::string();
}
