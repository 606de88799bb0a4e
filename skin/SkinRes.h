// Skin resources: the colours, fonts, images with named areas, popup menus
// and macros a skin declares beside its windows. Each skin has its own
// manager; controls resolve their references through it and the UI manager
// runs macros and shows menus through it.
#pragma once

#include "ImagePack.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QProxyStyle>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFontMetrics;
class QPainter;
class TEntityManager;
class TKeyboardManager;
class TLanguageManager;
class TStreamPack;
class TXMLNode;

// Skin files are 8-bit text: UTF-8 when it is valid UTF-8, otherwise the
// Windows-1251 code page older skins were written in.
QString SkinText(std::string_view Text);
// "#RRGGBB": the characters after the first one (at most six, all of them
// hexadecimal digits) as a colour; none when they are not.
std::optional<TColor> ParseHexColor(std::string_view Text);

enum class TSkinResKind : uint8_t { Color = 0, Font = 1, Image = 2, Menu = 3, Macros = 4 };

class TSkinResManager;

class TSkinResource {
public:
    TSkinResource(TSkinResManager* Manager, TSkinResKind Kind) : Kind(Kind), Manager(Manager) {}
    TSkinResource(const TSkinResource&) = delete;
    TSkinResource& operator=(const TSkinResource&) = delete;
    virtual ~TSkinResource() = default;

    // Reads the element; Pack gives the files the element names.
    virtual void Load(const TXMLNode& Element, TStreamPack* Pack) = 0;

    std::string Id;
    const TSkinResKind Kind;
    TSkinResManager* const Manager;
};

class TSkinResColor : public TSkinResource {
public:
    explicit TSkinResColor(TSkinResManager* Manager) : TSkinResource(Manager, TSkinResKind::Color) {}
    void Load(const TXMLNode& Element, TStreamPack* Pack) override;
    TColor Color = RGBColor(255, 0, 0);
};

class TSkinResFont : public TSkinResource {
public:
    explicit TSkinResFont(TSkinResManager* Manager) : TSkinResource(Manager, TSkinResKind::Font) {}
    void Load(const TXMLNode& Element, TStreamPack* Pack) override;

    // A bitmap font draws its glyphs from the rectangle's left edge, one
    // pixel apart; a system font draws with the canvas pen at the
    // rectangle's top-left corner, clipped to the rectangle.
    void DrawText(QPainter& Canvas, const QRect& Rect, std::string_view Text) const;
    // For a bitmap font exactly the advance of DrawText: the glyph widths
    // plus one pixel per glyph.
    int TextWidth(QPainter& Canvas, std::string_view Text) const;
    // The glyph frame of one character: its last place in Symbols, counted
    // from 1, or 1 when Symbols lacks it.
    int GlyphIndex(char32_t Character) const;

    std::string Symbols;
    TImagePack* Pattern = nullptr;  // not owned: a pack of an IMAGE resource
    bool IsSystem = false;
    QFont Font;

private:
    std::u32string FSymbols;
};

class TSkinResImage : public TSkinResource {
public:
    explicit TSkinResImage(TSkinResManager* Manager) : TSkinResource(Manager, TSkinResKind::Image) {}
    void Load(const TXMLNode& Element, TStreamPack* Pack) override;

    // An area may not hold more frames than this; the rest of a larger
    // repeat is dropped.
    static constexpr int MaxAreaFrames = 65536;

    std::shared_ptr<QImage> Bitmap = std::make_shared<QImage>();
    // The double-size picture beside the bitmap ("name@2x.ext"), drawn on
    // screens of an even pixel ratio; none when the skin has no fitting one.
    std::shared_ptr<QImage> Double;
    // Element 0 covers the whole bitmap; empty when the bitmap was unreadable.
    std::vector<std::unique_ptr<TImagePack>> Packs;
};

class TSkinResMenu;

// A popup menu of a MENU resource and its submenus. Rows are measured and
// painted by the skin's own rules (TSkinMenuStyle).
class TSkinMenu : public QMenu {
public:
    TSkinMenu(TSkinResMenu* Resource, QWidget* Parent);
    TSkinResMenu* Resource() const { return FResource; }

protected:
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;

private:
    TSkinResMenu* FResource;
};

// A menu item bound to a link: clicking it executes the link.
class TEntMenuItem : public QAction {
public:
    TEntMenuItem(TSkinResMenu* Resource, std::string Link, QObject* Parent);

    bool IsSeparator() const { return text() == QStringLiteral("-"); }

    const std::string Link;
    QString ShortcutText;  // shown right-aligned
};

// Row measuring and painting of skin menus, shared by every menu of a skin.
class TSkinMenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget = nullptr) const override;
    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override;
    int pixelMetric(PixelMetric Metric, const QStyleOption* Option = nullptr,
                    const QWidget* Widget = nullptr) const override;
};

// The size of a menu row: the caption's width + 32 + the shortcut's width;
// 3 pixels high for a separator (caption "-"), otherwise the text height + 7.
QSize MeasureMenuItem(const QFontMetrics& Metrics, const QString& Caption, const QString& ShortcutText);
// The colours a skin menu is painted with: Base, or for a menu with a
// background colour of its own a palette built on it, so that captions stay
// readable and the gutter blends in on a dark menu as on a light one.
QPalette MenuPalette(const QPalette& Base, const std::optional<QColor>& Background);
// Paints one menu row into Rect: a highlight when selected, otherwise a
// 20-pixel workspace-coloured strip and Background; the caption at
// (left + 22, top + 3) and the shortcut ending 5 pixels before the right edge.
void DrawMenuItem(QPainter& Canvas, const QRect& Rect, const QString& Caption, const QString& ShortcutText,
                  bool Selected, const QColor& Background, const QPalette& Palette);

class TSkinResMenu : public TSkinResource {
public:
    explicit TSkinResMenu(TSkinResManager* Manager);
    ~TSkinResMenu() override;
    void Load(const TXMLNode& Element, TStreamPack* Pack) override;

    // Brings every caption and shortcut text up to the current language
    // and key map; runs whenever the menu pops up.
    void Popup();
    // BGColor resolved now, or the button-face colour when it is empty.
    QColor Background(const QPalette& Palette) const;
    // The palette the menu is painted with (MenuPalette of BGColor).
    QPalette Colors(const QPalette& Base) const;

    std::string Section;
    std::string BGColor;
    std::unique_ptr<TSkinMenu> Menu;

private:
    void BuildItems(TSkinMenu* Parent, const TXMLNode& Element);
    void UpdateItems(QMenu* Parent);
};

class TSkinResMacros : public TSkinResource {
public:
    explicit TSkinResMacros(TSkinResManager* Manager) : TSkinResource(Manager, TSkinResKind::Macros) {}
    void Load(const TXMLNode& Element, TStreamPack* Pack) override;
    // Executes every command in order.
    void Run() const;
    std::vector<std::string> Commands;
};

class TSkinResManager {
public:
    // The managers are not owned; any of them may be absent (menus then
    // show their keys and no shortcuts, and links go nowhere).
    explicit TSkinResManager(TEntityManager* Entities = nullptr, TKeyboardManager* Keyboard = nullptr,
                             TLanguageManager* Language = nullptr);
    TSkinResManager(const TSkinResManager&) = delete;
    TSkinResManager& operator=(const TSkinResManager&) = delete;
    ~TSkinResManager();

    // Appends the 16 named colours and then a resource for every COLOR,
    // FONT, MENU, IMAGE and MACROS child of Root, in document order.
    void Load(const TXMLNode* Root, TStreamPack* Pack);
    void Clear();

    TSkinResource* FindResource(TSkinResKind Kind, std::string_view Id) const;
    TSkinResFont* FindFont(std::string_view Id) const;
    TSkinResMenu* FindMenu(std::string_view Id) const;
    TSkinResMacros* FindMacros(std::string_view Id) const;
    // "#RRGGBB" or a COLOR id; black when there is no such colour.
    TColor ColorByName(std::string_view Name) const;
    // "Image.Area" (or "Image" for the whole bitmap); an area id that
    // matches nothing gives the whole bitmap.
    TImagePack* ImageByRef(std::string_view Ref) const;

    // The language text of Key ("<Key>" without a language table) and the
    // key bound to Link in Section (empty without a key map).
    std::string Translate(std::string_view Key) const;
    // The language text of Key when the table holds it.
    std::optional<std::string> FindText(std::string_view Key) const;
    // The key bound to Link in Section as the key map spells it; menus and
    // hints show it through ReadableKeyName.
    std::string ShortcutFor(std::string_view Section, std::string_view Link) const;

    TEntityManager* Entities;
    TKeyboardManager* Keyboard;
    TLanguageManager* Language;
    // Whether IMAGE resources read their double-size pictures. Unset: when
    // a screen is there that draws from them (an even pixel ratio); they
    // cost four times the bitmap's pixels to read, for nothing at ratio 1.
    std::optional<bool> ReadDoubles;
    bool WantsDoubles() const;
    // Menus keep a pointer to it, so it lives longer than every resource.
    TSkinMenuStyle* MenuStyle();

private:
    std::unique_ptr<TSkinMenuStyle> FMenuStyle;

public:
    std::vector<std::unique_ptr<TSkinResource>> Resources;
};
