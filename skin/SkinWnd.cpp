#include "SkinWnd.h"

#include "Entities.h"
#include "MultiLog.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <cctype>

namespace {

// The toolkit reads an empty mask as "no mask"; a region outside the widget
// hides all of it, as a fully masked background should.
QRegion MaskFor(const QRegion& Region, QSize Size)
{
    return Region.isEmpty() && !Size.isEmpty() ? QRegion(-1, -1, 1, 1) : Region;
}

bool IsIdentifier(const std::string& Text)
{
    if (Text.empty() || std::isdigit(static_cast<unsigned char>(Text.front())))
        return false;
    for (unsigned char C : Text)
        if (!(std::isalnum(C) || C == '_') || C >= 0x80)
            return false;
    return true;
}

Qt::CursorShape ResizeCursor(THitTest Hit)
{
    switch (Hit) {
    case THitTest::Top:
    case THitTest::Bottom: return Qt::SizeVerCursor;
    case THitTest::Left:
    case THitTest::Right: return Qt::SizeHorCursor;
    case THitTest::TopLeft:
    case THitTest::BottomRight: return Qt::SizeFDiagCursor;
    case THitTest::TopRight:
    case THitTest::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

// ---------------------------------------------------------------- form

TSkinForm::TSkinForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    // Key preview: the form hears every key of its window first.
    qApp->installEventFilter(this);
}

TSkinForm::~TSkinForm()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QColor TSkinForm::Color() const { return palette().color(QPalette::Window); }

void TSkinForm::SetColor(const QColor& Value)
{
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, Value);
    setPalette(Palette);
}

void TSkinForm::SetFormSize(int Width, int Height)
{
    const QSize Size = ApplyMinSize(QSize(Width, Height), QSize(MinWidth, MinHeight));
    resize(ClampSide(Size.width(), "window " + objectName().toStdString()),
           ClampSide(Size.height(), "window " + objectName().toStdString()));
    if (Window)
        Window->FitToForm();
}

THitTest TSkinForm::HitTest(QPoint Point) const { return FormHitTest(Point, size(), ResizerMargin); }

void TSkinForm::BeginResize(THitTest Edge, QPoint Cursor)
{
    if (Edge == THitTest::Client || Edge == THitTest::Transparent)
        return;
    FResizeEdge = Edge;
    FResizeStart = geometry();
    FResizeCursor = Cursor;
}

void TSkinForm::ResizeTo(QPoint Cursor)
{
    if (!Resizing())
        return;
    const QRect Target = DragResize(FResizeStart, FResizeEdge, Cursor - FResizeCursor, QSize(MinWidth, MinHeight));
    setGeometry(Target.x(), Target.y(), ClampSide(Target.width(), "window"), ClampSide(Target.height(), "window"));
    if (Window)
        Window->FitToForm();
}

bool TSkinForm::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    if (Watched == windowHandle() && Watched && (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonRelease ||
                                                 Type == QEvent::MouseMove || Type == QEvent::MouseButtonDblClick)) {
        // The window picks the control under the pointer by a rounded
        // position; on a screen of ratio 2 that hands the right half of a
        // skin pixel to the pixel beside, and a click on a button's last
        // column to its neighbour. The event goes on in whole skin pixels.
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        const QPointF Local = SkinPixelAt(Mouse->position());
        if (Local != Mouse->position()) {
            const QPointF Shift = Local - Mouse->position();
            QMouseEvent Whole(Type, Local, Mouse->scenePosition() + Shift, Mouse->globalPosition() + Shift, Mouse->button(),
                              Mouse->buttons(), Mouse->modifiers(), Mouse->pointingDevice());
            Whole.setTimestamp(Mouse->timestamp());
            QCoreApplication::sendEvent(Watched, &Whole);
            Event->setAccepted(Whole.isAccepted());
            return true;
        }
        return QWidget::eventFilter(Watched, Event);
    }
    if ((Type != QEvent::KeyPress && Type != QEvent::MouseButtonPress) || !Watched->isWidgetType())
        return QWidget::eventFilter(Watched, Event);
    auto* Widget = static_cast<QWidget*>(Watched);
    if (Widget->window() != this)
        return QWidget::eventFilter(Watched, Event);
    if (Type == QEvent::MouseButtonPress) {
        if (OnInput)
            OnInput();
        return QWidget::eventFilter(Watched, Event);
    }
    // A key goes first to the focused control and then up through its
    // parents while they leave it unaccepted; only that first delivery
    // counts. The focus is no guide to which delivery this is: a command
    // that opens a dialog moves the focus while the same key is still on
    // its way up.
    const auto* Key = static_cast<QKeyEvent*>(Event);
    const bool SameKey = Event == FKeyEvent && Key->timestamp() == FKeyTime && FKeyWidget;
    // A command that opens a skin window makes a form that starts watching
    // keys while this one is still being handed round, and the toolkit then
    // hands it to the filters again: the same key at the same control. Only
    // keys from the window system carry a time that tells one press from
    // the next.
    if (SameKey && Widget == FKeyWidget && FKeyTime != 0)
        return QWidget::eventFilter(Watched, Event);
    const bool PassedUp = SameKey && Widget == FKeyWidget->parentWidget();
    FKeyEvent = Event;
    FKeyTime = Key->timestamp();
    FKeyWidget = Widget;
    if (PassedUp)
        return QWidget::eventFilter(Watched, Event);
    if (OnInput)
        OnInput();
    // A key the window used is not handed on: one press, one action.
    if (OnKeyDown && OnKeyDown(*static_cast<QKeyEvent*>(Event), *Widget))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

void TSkinForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (Window)
        Window->FitToForm();
}

void TSkinForm::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        BeginResize(HitTest(Event->position().toPoint()), Event->globalPosition().toPoint());
    Event->accept();
}

void TSkinForm::mouseMoveEvent(QMouseEvent* Event)
{
    if (Resizing())
        ResizeTo(Event->globalPosition().toPoint());
    else if (ResizerMargin > 0)
        setCursor(ResizeCursor(HitTest(Event->position().toPoint())));
}

void TSkinForm::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        EndResize();
}

void TSkinForm::wheelEvent(QWheelEvent* Event)
{
    Event->accept();
    const QPoint Delta = Event->angleDelta();
    // Only turns of the vertical wheel are wheel messages: a sideways wheel
    // and the empty start and end events of touchpad scrolling are not.
    if (Delta.y() == 0 && (Delta.x() != 0 || Event->phase() != Qt::NoScrollPhase))
        return;
    if (!Window || !Window->Resources || !Window->Resources->Entities)
        return;
    Window->Resources->Entities->Execute(Delta.y() > 0 ? "Application.OnWheelForward" : "Application.OnWheelBackward");
}

void TSkinForm::contextMenuEvent(QContextMenuEvent* Event)
{
    if (PopupMenu && PopupMenu->Menu)
        PopupMenu->Menu->popup(Event->globalPos());
    Event->accept();
}

// ---------------------------------------------------------------- window

TSkinWindow::TSkinWindow(QWidget*) : TVodaControl(nullptr)
{
    LogWrite("+TSkinWindow.Create");
    Form = std::make_unique<TSkinForm>();
    Form->Window = this;
    setParent(Form.get());
    LogWrite("-TSkinWindow.Create");
}

TSkinWindow::~TSkinWindow()
{
    LogWrite("+TSkinWindow.Destroy");
    // The form must not free this control as its child: the control leaves
    // it first, then the form goes.
    Form->Window = nullptr;
    setParent(nullptr);
    Form.reset();
    LogWrite("-TSkinWindow.Destroy");
}

void TSkinWindow::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);

    // The form's name is internal; its title (what the task bar shows) is
    // the UI manager's business.
    const std::string Name = "fr" + Id;
    if (IsIdentifier(Name))
        Form->setObjectName(QString::fromStdString(Name));

    const auto [Width, Height] = ParseNumberPair(Element.AttributeValue(SkinAttr::WindowSize.Name), SkinAttr::WindowSize.First, SkinAttr::WindowSize.Second);
    Form->SetFormSize(Width, Height);
    if (QScreen* Screen = QGuiApplication::primaryScreen()) {
        const QSize ScreenSize = Screen->geometry().size();
        Form->move((ScreenSize.width() - Form->width()) / 2, (ScreenSize.height() - Form->height()) / 2);
    }
    Form->ResizerMargin = ParseSkinInt(Element.AttributeValue(SkinAttr::Resizer.Name)).value_or(SkinAttr::Resizer.First);
    const auto [MinWidth, MinHeight] = ParseNumberPair(Element.AttributeValue(SkinAttr::MinSize.Name), SkinAttr::MinSize.First, SkinAttr::MinSize.Second);
    Form->MinWidth = ClampSide(MinWidth, "minimum size of window " + Id);
    Form->MinHeight = ClampSide(MinHeight, "minimum size of window " + Id);
    setMouseTracking(Form->ResizerMargin > 0);
    Form->setMouseTracking(Form->ResizerMargin > 0);
    FSkinCursor = cursor();

    Form->SetColor(Color());
    Form->PopupMenu = PopupMenu;
    SetAlign(TAlign::Client);
    SetBounds(0, 0, Form->width(), Form->height());

    // The shape applies at once, whatever the size was before.
    FHandledSize = QSize(-1, -1);
    SizeChanged();
}

void TSkinWindow::FitToForm()
{
    if (!Form)
        return;
    if (geometry() != Form->rect())
        setGeometry(Form->rect());
    SizeChanged();
}

void TSkinWindow::Resized()
{
    TVodaControl::Resized();
    if (Form && Background && Background->Masked)
        Form->setMask(MaskFor(Background->CreateRegion(width(), height()), size()));
}

bool TSkinWindow::HostedByForm() const
{
    return Form && Form->isAncestorOf(this);
}

void TSkinWindow::mousePressEvent(QMouseEvent* Event)
{
    const QPoint Point = Event->position().toPoint();
    if (HostedByForm() && WindowHitTest(Point, size(), Form->ResizerMargin) == THitTest::Transparent) {
        // The band belongs to the form beneath.
        if (Event->button() == Qt::LeftButton)
            Form->BeginResize(Form->HitTest(mapTo(Form.get(), Point)), Event->globalPosition().toPoint());
        Event->accept();
        return;
    }
    TVodaControl::mousePressEvent(Event);
}

void TSkinWindow::mouseMoveEvent(QMouseEvent* Event)
{
    if (HostedByForm() && Form->Resizing()) {
        Form->ResizeTo(Event->globalPosition().toPoint());
        return;
    }
    if (HostedByForm() && Form->ResizerMargin > 0 && Event->buttons() == Qt::NoButton) {
        const QPoint Point = Event->position().toPoint();
        if (WindowHitTest(Point, size(), Form->ResizerMargin) == THitTest::Transparent)
            setCursor(ResizeCursor(Form->HitTest(mapTo(Form.get(), Point))));
        else
            setCursor(FSkinCursor);
    }
    TVodaControl::mouseMoveEvent(Event);
}

void TSkinWindow::mouseReleaseEvent(QMouseEvent* Event)
{
    if (HostedByForm() && Form->Resizing() && Event->button() == Qt::LeftButton)
        Form->EndResize();
    TVodaControl::mouseReleaseEvent(Event);
}
