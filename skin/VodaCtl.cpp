/*
 * Reads the common attributes of a skin element and turns them into widget state. LoadFromXML
 * resolves pos, size and align into bounds, anchors and alignment, then binds the colour,
 * background area, entity link, cursor, visibility and popup menu. Every size change, from
 * SetBounds, Realign or the toolkit's resize event, goes through SizeChanged, which calls Resized
 * only when the size differs from the last one handled. Resized lays out the children again and
 * reapplies the background mask. Painting fills Color and then calls Paint, and a press on a
 * draggable control starts moving the owner form.
 */
#include "VodaCtl.h"

#include "Entities.h"
#include "Keyboard.h"
#include "MultiLog.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "TextUtils.h"
#include "XMLTree.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

// Negative lengths become 0 without a log entry, and only lengths above MaxSide are logged. For
// example, 20000 logs and returns 16384, while -5 returns 0.
int ClampSide(int64_t Length, std::string_view What)
{
    if (Length <= TVodaControl::MaxSide)
        return static_cast<int>(std::max<int64_t>(Length, 0));
    LogWrite("Skin size cut to " + std::to_string(TVodaControl::MaxSide) + ": " + std::string(What) + " asked for " +
             std::to_string(Length));
    return TVodaControl::MaxSide;
}

TVodaControl::TVodaControl(QWidget* Parent) : QWidget(Parent)
{
    // Every pixel is painted by the control itself (colour, then area).
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts the layout item from where the widget actually is, so the first anchor rules have
    // real bounds to work from.
    FLayout.Bounds = geometry();
}

TVodaControl::~TVodaControl()
{
    // Unsubscribes with the same observer that LoadFromXML subscribed, so the holder no longer
    // lists this control after it is gone.
    if (Holder)
        Holder->Unsubscribe(TEntityEvent(this, &TVodaControl::EntityChanged));
}

QSize TVodaControl::ParentSize() const
{
    // A control without a parent measures against 0 x 0, so negative positions or sizes then
    // resolve against zero.
    return parentWidget() ? parentWidget()->size() : QSize(0, 0);
}

void TVodaControl::SetBounds(int Left, int Top, int Width, int Height)
{
    // The clamp runs only when a side is too large. Negative sides skip it and are cut to 0 by the
    // max in setGeometry.
    if (Width > MaxSide || Height > MaxSide) {
        const std::string What = "control " + Id;
        Width = ClampSide(Width, What);
        Height = ClampSide(Height, What);
    }
    setGeometry(Left, Top, std::max(Width, 0), std::max(Height, 0));
    // Reads back the geometry the toolkit applied, because the anchor rules are computed from
    // that.
    FLayout.Bounds = geometry();
    UpdateAnchorRules(FLayout, ParentSize());
    // SizeChanged ignores an unchanged size, so a pure move does not lay out the children again.
    SizeChanged();
    // The parent's layout overrides an aligned control's own bounds, so the parent lays out again
    // at once.
    if (FLayout.Align != TAlign::None)
        if (auto* Parent = dynamic_cast<TVodaControl*>(parentWidget()))
            Parent->Realign();
}

void TVodaControl::SetAlign(TAlign Value)
{
    // Returning early on an unchanged value spares the parent a needless layout pass.
    if (FLayout.Align == Value)
        return;
    FLayout.Align = Value;
    if (auto* Parent = dynamic_cast<TVodaControl*>(parentWidget()))
        Parent->Realign();
}

void TVodaControl::SetAnchors(TAnchors Value)
{
    FLayout.Anchors = Value;
    // Anchors are recorded against the current geometry and parent size, so later parent resizes
    // move or stretch the control from here.
    FLayout.Bounds = geometry();
    UpdateAnchorRules(FLayout, ParentSize());
}

void TVodaControl::Realign()
{
    // Controls and Items are parallel vectors: AlignItems rewrites Items[I].Bounds, and that
    // result is then applied to Controls[I].
    std::vector<TVodaControl*> Controls;
    std::vector<TLayoutItem> Items;
    for (QObject* Child : children())
        if (auto* Control = dynamic_cast<TVodaControl*>(Child); Control && !Control->isWindow()) {
            Controls.push_back(Control);
            TLayoutItem Item = Control->FLayout;
            Item.Bounds = Control->geometry();
            // Hidden controls are passed with Visible false, so the layout can give their room to
            // others.
            Item.Visible = Control->IsShown();
            Items.push_back(Item);
        }
    AlignItems(Items, size());
    for (size_t I = 0; I < Controls.size(); ++I) {
        TVodaControl* Control = Controls[I];
        // Placed by the layout: the anchor rules stay as they were.
        const QRect Bounds(Items[I].Bounds.topLeft(), QSize(std::max(Items[I].Bounds.width(), 0),
                                                            std::max(Items[I].Bounds.height(), 0)));
        // setGeometry is called only when the bounds differ. SizeChanged still runs for each
        // control and returns at once when its size is unchanged.
        if (Control->geometry() != Bounds)
            Control->setGeometry(Bounds);
        // Bounds placed by the layout are stored without UpdateAnchorRules, so the anchors keep
        // the meaning they were given.
        Control->FLayout.Bounds = Control->geometry();
        Control->SizeChanged();
    }
}

void TVodaControl::SizeChanged()
{
    // Both SetBounds and resizeEvent call here for one change, and this guard makes Resized run
    // once per new size.
    if (size() == FHandledSize)
        return;
    FHandledSize = size();
    Resized();
}

void TVodaControl::Resized()
{
    // The layout pass runs before the mask, so children are placed for the new size even when the
    // background has no mask.
    Realign();
    if (Background && Background->Masked) {
        const QRegion Region = Background->CreateRegion(width(), height());
        // The toolkit reads an empty mask as "no mask"; a region outside
        // the control hides all of it, as a fully masked area should.
        setMask(Region.isEmpty() && !size().isEmpty() ? QRegion(-1, -1, 1, 1) : Region);
    }
}

void TVodaControl::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    SizeChanged();
}

QColor TVodaControl::Color() const
{
    // FParentColor stays true until SetColor is called, and from then on the stored TColor is
    // used.
    if (!FParentColor)
        return ToQColor(FColor);
    // Walks up through skinned parents recursively. A plain widget parent gives its Window palette
    // colour, and a control with no parent uses its own Button colour.
    if (auto* Parent = dynamic_cast<const TVodaControl*>(parentWidget()))
        return Parent->Color();
    if (parentWidget())
        return parentWidget()->palette().color(QPalette::Window);
    return palette().color(QPalette::Button);
}

void TVodaControl::SetColor(TColor Value)
{
    FColor = Value;
    FParentColor = false;
    update();
}

bool TVodaControl::IsShown() const { return !isHidden(); }

void TVodaControl::setVisible(bool Visible)
{
    // IsShown reflects the explicit state even before the window appears. Comparing the state
    // before and after skips a layout pass when nothing changed.
    const bool Was = IsShown();
    QWidget::setVisible(Visible);
    // An aligned control takes or gives back its room.
    if (Was != IsShown() && FLayout.Align != TAlign::None)
        if (auto* Parent = dynamic_cast<TVodaControl*>(parentWidget()))
            Parent->Realign();
}

void TVodaControl::EntityChanged(TEntityHolder* Sender)
{
    // The control is enabled only when there is a holder and an entity is attached to it; a null
    // Sender disables it.
    setEnabled(Sender && Sender->Entity);
    update();
}

void TVodaControl::SkinLoaded()
{
    // Only direct children are called here, and each child's own SkinLoaded passes the call
    // further down.
    for (QObject* Child : children())
        if (auto* Control = dynamic_cast<TVodaControl*>(Child))
            Control->SkinLoaded();
}

namespace {

TVodaControl* FindIn(const QObject* Parent, std::string_view Id)
{
    for (QObject* Child : Parent->children()) {
        // Other QObject children are skipped, and their own children are not searched.
        if (!Child->isWidgetType())
            continue;
        // The recursion comes before the test of Child itself, so a matching descendant deep
        // inside wins over a matching child.
        if (TVodaControl* Found = FindIn(Child, Id))
            return Found;
        if (auto* Control = dynamic_cast<TVodaControl*>(Child); Control && SameText(Control->Id, Id))
            return Control;
    }
    return nullptr;
}

}  // namespace

TVodaControl* TVodaControl::FindControl(std::string_view Id) const { return FindIn(this, Id); }

QWidget* TVodaControl::OwnerForm() const { return window(); }

void TVodaControl::LoadFromXML(const TXMLNode& Element)
{
    // The parent size is read once, and every negative coordinate and non-positive size below
    // resolves against it.
    const QSize Parent = ParentSize();
    Id = Element.AttributeValue(SkinAttr::Id.Name);
    Hint = Element.AttributeValue(SkinAttr::Hint.Name);

    TAnchors Anchors;
    const std::string PosText = Element.AttributeValue(SkinAttr::Pos.Name);
    const std::string SizeText = Element.AttributeValue(SkinAttr::Size.Name);
    const auto [X, Y] = ParseNumberPair(PosText, SkinAttr::Pos.First, SkinAttr::Pos.Second);
    const auto [W, H] = ParseNumberPair(SizeText, SkinAttr::Size.First, SkinAttr::Size.Second);
    int Left = X, Top = Y;
    // Wide arithmetic: sizes from the file may be near the integer limits.
    int64_t Width = W, Height = H;
    // A negative X counts from the parent's right edge and anchors right instead of left. For
    // example, X=-30 in a 200-wide parent gives Left 170.
    if (X < 0) {
        Anchors.Left = false;
        Anchors.Right = true;
        Left = Parent.width() + X;
    }
    if (Y < 0) {
        Anchors.Top = false;
        Anchors.Bottom = true;
        Top = Parent.height() + Y;
    }
    // A size of 0 or less means that many pixels short of the parent's far edge, with that edge
    // anchored. For example, W=-10 with Left 20 in a 200-wide parent gives Width 170.
    if (W <= 0) {
        Anchors.Right = true;
        Width = int64_t(Parent.width()) + W - Left;
    }
    if (H <= 0) {
        Anchors.Bottom = true;
        Height = int64_t(Parent.height()) + H - Top;
    }
    const std::string What = "control " + Id;
    // Sizes are clamped before centring, so a huge size cannot push a centred control far off.
    const int ClampedWidth = ClampSide(Width, What), ClampedHeight = ClampSide(Height, What);

    TAlign NewAlign = TAlign::None;
    const std::string AlignText = UpperText(Element.AttributeValue(SkinAttr::Align.Name));
    bool Centred = false;
    // The match is on upper-cased text. An unknown or empty value leaves NewAlign None and keeps
    // the anchors derived from pos and size. HORIZONTAL and VERTICAL replace only the anchors.
    if (AlignText == "TOP")
        NewAlign = TAlign::Top;
    else if (AlignText == "BOTTOM")
        NewAlign = TAlign::Bottom;
    else if (AlignText == "LEFT")
        NewAlign = TAlign::Left;
    else if (AlignText == "RIGHT")
        NewAlign = TAlign::Right;
    else if (AlignText == "CLIENT")
        NewAlign = TAlign::Client;
    else if (AlignText == "HORIZONTAL")
        Anchors = {false, true, false, false};
    else if (AlignText == "VERTICAL")
        Anchors = {true, false, false, false};
    else if (AlignText == "CENTER") {
        // CENTER clears every anchor and centres at the clamped size. A BG without a size
        // attribute recentres it below at the frame size.
        Anchors = {false, false, false, false};
        Centred = true;
        Left = (Parent.width() - ClampedWidth) / 2;
        Top = (Parent.height() - ClampedHeight) / 2;
    }
    FLayout.Anchors = Anchors;
    // The anchors are stored before SetBounds so that UpdateAnchorRules records them against this
    // first geometry. SetAlign then lays out the parent again only if the alignment changed.
    SetBounds(Left, Top, ClampedWidth, ClampedHeight);
    SetAlign(NewAlign);

    // Colours and images are resolved only when Resources is set; without it these attributes are
    // ignored.
    if (const std::string Text = Element.AttributeValue(SkinAttr::BGColor.Name); !Text.empty() && Resources)
        SetColor(Resources->ColorByName(Text));
    if (const std::string Text = Element.AttributeValue(SkinAttr::BG.Name); !Text.empty() && Resources)
        Background = Resources->ImageByRef(Text);
    // Without a size attribute, the control takes the size of frame 0 of its background.
    if (SizeText.empty() && Background) {
        const QSize Frame = Background->FrameSize(0);
        // A centred control is centred at the size it ends up with.
        if (Centred)
            SetBounds((Parent.width() - Frame.width()) / 2, (Parent.height() - Frame.height()) / 2, Frame.width(),
                      Frame.height());
        else
            SetBounds(x(), y(), Frame.width(), Frame.height());
    }

    Link = Element.AttributeValue(SkinAttr::Link.Name);
    if (!Link.empty() && Resources && Resources->Entities) {
        // Holder is kept so that the destructor can unsubscribe. The direct EntityChanged call
        // makes the enabled state match the entity before any change arrives.
        Holder = Resources->Entities->GetHolder(Link);
        Holder->Subscribe(TEntityEvent(this, &TVodaControl::EntityChanged));
        EntityChanged(Holder);
    }

    const std::string Cursor = Element.AttributeValue(SkinAttr::Cursor.Name);
    if (SameText(Cursor, "HandPoint"))
        setCursor(Qt::PointingHandCursor);
    else if (SameText(Cursor, "Help"))
        setCursor(Qt::WhatsThisCursor);

    // Only the text No, in any case, hides the control; any other value leaves visibility alone.
    if (SameText(Element.AttributeValue(SkinAttr::Visible.Name), "No"))
        setVisible(false);

    if (const std::string Popup = Element.AttributeValue(SkinAttr::Popup.Name); !Popup.empty() && Resources)
        if (TSkinResMenu* Menu = Resources->FindMenu(Popup))
            PopupMenu = Menu;

    // The area's shape applies from the start, also when the size came out
    // the same as before.
    FHandledSize = QSize(-1, -1);
    SizeChanged();
    update();
}

void TVodaControl::Paint(QPainter& Canvas)
{
    if (Background)
        Background->DrawFrame(0, Canvas, 0, 0, width(), height());
}

void TVodaControl::paintEvent(QPaintEvent*)
{
    // Widgets paint into the window's back buffer, which reaches the
    // screen in one piece: no flicker between colour and area.
    QPainter Canvas(this);
    // Fills the whole rect with Color first, as WA_OpaquePaintEvent requires, and then the derived
    // Paint draws over it.
    Canvas.fillRect(rect(), Color());
    Paint(Canvas);
}

void TVodaControl::mousePressEvent(QMouseEvent* Event)
{
    if (Draggable) {
        // Global positions keep the drag offset correct while the form itself moves under the
        // cursor.
        DragStart = Event->globalPosition().toPoint();
        DragLast = DragStart;
        if (QWidget* Form = OwnerForm())
            FormStart = Form->pos();
        // Every press records the start points, but only the left button starts a drag. The event
        // is accepted either way, so parents do not handle it too.
        FDragging = Event->button() == Qt::LeftButton;
    }
    Event->accept();
}

void TVodaControl::mouseMoveEvent(QMouseEvent* Event)
{
    if (!Draggable || !FDragging || !(Event->buttons() & Qt::LeftButton)) {
        // Letting go of the left button during a move ends the drag, even if no release event
        // reaches this control.
        FDragging = FDragging && (Event->buttons() & Qt::LeftButton);
        return;
    }
    QWidget* Form = OwnerForm();
    if (!Form)
        return;
    const QPoint Cursor = Event->globalPosition().toPoint();
    // Target is the form's start position plus the cursor's total travel, not a sum of steps, so
    // small errors cannot add up.
    QPoint Target = FormStart + (Cursor - DragStart);
    if (QScreen* Screen = QGuiApplication::primaryScreen())
        Target = SnapToWorkArea(Target, Form->size(), Screen->availableGeometry(), Screen->geometry().width());
    Form->move(Target);
    DragLast = Cursor;
}

void TVodaControl::contextMenuEvent(QContextMenuEvent* Event)
{
    // The menu opens at the event's global position, which covers both a right-click and the
    // keyboard menu key.
    if (PopupMenu && PopupMenu->Menu) {
        PopupMenu->Menu->popup(Event->globalPos());
        Event->accept();
        return;
    }
    // Without a menu of its own the parent's (finally the form's) is shown.
    Event->ignore();
}

void TVodaControl::changeEvent(QEvent* Event)
{
    // Repaints on an enable change, so a derived Paint can draw the disabled look.
    if (Event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(Event);
}

bool TVodaControl::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        // ShowHint false behaves like an empty hint.
        const std::string Text = ShowHint ? HintText() : std::string();
        if (Text.empty()) {
            QToolTip::hideText();
            // Returning true after ignoring the event keeps the base class from showing a tooltip
            // of its own.
            Event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), SkinText(Text), this);
        }
        return true;
    }
    return QWidget::event(Event);
}

std::string TVodaControl::HintText() const
{
    // An explicit Hint wins and gets no key suffix.
    if (!Hint.empty())
        return Hint;
    if (Link.empty() || !Resources)
        return {};
    // A link without a language text is an internal name (an object such
    // as the playlist): no hint rather than "<PlayList>".
    std::optional<std::string> Text = Resources->FindText(Link);
    if (!Text || Text->empty())
        return {};
    // For example, a link with the language text Play and a bound key gives the text Play followed
    // by the readable key name in parentheses.
    const std::string Key = Resources->ShortcutFor("Main", Link);
    if (!Key.empty())
        *Text += " (" + ReadableKeyName(Key) + ")";
    return std::move(*Text);
}
