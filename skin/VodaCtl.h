// The base of every skinned control: a child widget that reads the common
// attributes of its skin element, lays itself out in its parent, paints its
// background area, takes the shape of the area's mask, follows the entity
// its link names and, by default, drags the whole skin window.
#pragma once

#include "ImagePack.h"
#include "SkinLayout.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

class TEntityHolder;
class TSkinResManager;
class TSkinResMenu;
class TXMLNode;

// A side length within 0..TVodaControl::MaxSide; a cut is logged with What.
int ClampSide(int64_t Length, std::string_view What);

class TVodaControl : public QWidget {
public:
    explicit TVodaControl(QWidget* Parent = nullptr);
    ~TVodaControl() override;

    // The observer subscribed to the link's holder: enabled while an entity
    // is attached. Derived controls call the base first.
    virtual void EntityChanged(TEntityHolder* Sender);
    // Called once on a window after it and all its descendants are built;
    // passes the call on to the direct child controls in child order.
    virtual void SkinLoaded();
    // Reads the attributes common to all skin elements. Resources must be
    // set and the parent attached before.
    virtual void LoadFromXML(const TXMLNode& Element);
    // The language table changed: texts taken from it are looked up again.
    // The base repaints.
    virtual void LanguageChanged() { update(); }

    // The first descendant whose Id equals Id ignoring case, depth first,
    // a child's descendants before the child; this control is not tested.
    TVodaControl* FindControl(std::string_view Id) const;
    // The top-level window (the skin form) the control lives in.
    QWidget* OwnerForm() const;

    // The toolkit geometry the layout keeps: setting bounds from outside the
    // layout records the anchor rules against the parent's current size.
    // Sides beyond MaxSide are cut to it (and logged): a skin may not make
    // the program allocate giant bitmaps or regions.
    void SetBounds(int Left, int Top, int Width, int Height);
    static constexpr int MaxSide = 16384;
    void SetAlign(TAlign Value);
    TAlign Align() const { return FLayout.Align; }
    void SetAnchors(TAnchors Value);
    TAnchors Anchors() const { return FLayout.Anchors; }
    // Lays out the child controls for the current size.
    void Realign();

    // The background colour: the parent's unless a colour was set.
    QColor Color() const;
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }

    // Visible as the skin set it, whether or not the window is showing yet.
    bool IsShown() const;
    void setVisible(bool Visible) override;

    // The hint: Hint itself, or for a control with a link the language text
    // of the link followed by " (", its key in section "Main" and ")" when
    // a key is bound; empty when the link has no language text.
    std::string HintText() const;

    QPoint DragStart;
    QPoint DragLast;
    QPoint FormStart;
    TImagePack* Background = nullptr;  // not owned: a pack of the skin's IMAGE
    bool Draggable = true;
    std::string Id;
    TEntityHolder* Holder = nullptr;
    std::string Link;
    std::string Hint;
    bool ShowHint = true;
    TSkinResManager* Resources = nullptr;
    TSkinResMenu* PopupMenu = nullptr;

protected:
    // Draws the control into the off-screen picture after it has been
    // filled with Color; the base draws frame 0 of Background.
    virtual void Paint(QPainter& Canvas);
    // After every size change: the children are laid out again and a masked
    // background shapes the control.
    virtual void Resized();

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    friend class TSkinWindow;
    QSize ParentSize() const;
    void SizeChanged();

    TLayoutItem FLayout;
    QSize FHandledSize{-1, -1};
    bool FParentColor = true;
    TColor FColor = 0;
    bool FDragging = false;
};
