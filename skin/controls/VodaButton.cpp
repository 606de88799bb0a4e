/*
 * Buttons and shift buttons. A button picks its frame from its entity value, hover, press and
 * enabled state. It runs a hover fade on a basic timer after the pointer leaves. It executes its
 * Link on a left release that ends a press made on the button. A shift button updates on each
 * clock tick, using the held modifiers to choose among up to four face-and-link pairs and swapping
 * Background and Link to match.
 */
#include "VodaButton.h"

#include "Entities.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimerEvent>

#include <cstdint>
#include <limits>

int ButtonFaceIndex(int State, bool Enabled, bool Hover, bool Pressed)
{
    // For example, state 2 with hover and press gives 4 × 2 + 2 = 10, and state 2 while disabled
    // gives 11.
    const int64_t Face = Enabled ? int64_t(Hover) + int64_t(Pressed) : 3;
    // The sum is done in 64 bits so a huge State cannot overflow int before the range check.
    const int64_t Index = 4 * int64_t(State) + Face;
    if (Index < 0 || Index > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(Index);
}

TVodaButton::TVodaButton(QWidget* Parent) : TVodaActiveControl(Parent) {}

void TVodaButton::EntityChanged(TEntityHolder* Sender)
{
    TVodaActiveControl::EntityChanged(Sender);
    if (const auto* Value = dynamic_cast<const TBaseEntity*>(Sender ? Sender->Entity : nullptr)) {
        // The entity value is cut to its low 32 bits, read as signed, so any value gives some int
        // state.
        const int NewState = static_cast<int32_t>(static_cast<uint32_t>(Value->Value));
        if (NewState != State) {
            State = NewState;
            update();
        }
    }
}

int TVodaButton::FaceIndex() const { return ButtonFaceIndex(State, isEnabled(), Hover(), Pressed); }

void TVodaButton::Paint(QPainter& Canvas)
{
    if (!Background)
        return;
    const int Index = FaceIndex();
    // A disabled button shows its disabled face, never a blend into the
    // next state's faces.
    if (Fade != 0 && isEnabled())
        Background->BlendFrames(Index, Index + 1, Canvas, Fade);
    else
        Background->DrawFrame(Index, Canvas, 0, 0, width(), height());
}

void TVodaButton::HoverChanged()
{
    if (!Hover()) {
        // A fade runs only when the pointer leaves an enabled button that is not pressed.
        if (FadeEnabled && !Pressed && isEnabled())
            StartFade();
        Pressed = false;  // leaving cancels a press
    } else {
        StopFade();
    }
    update();
}

void TVodaButton::StartFade()
{
    Fade = 255;
    FFadeTimer.start(FadeInterval, this);
}

void TVodaButton::StopFade()
{
    FFadeTimer.stop();
    Fade = 0;
}

void TVodaButton::FadeTick()
{
    if (Fade == 0) {
        FFadeTimer.stop();
        return;
    }
    Fade -= FadeStep;
    update();
    // From 255 in steps of 25, Fade is 5 after ten ticks, which is below 26, so the fade stops
    // after about 200 ms at 20 ms per tick.
    if (Fade < FadeStep + 1)
        StopFade();
}

void TVodaButton::timerEvent(QTimerEvent* Event)
{
    // Timers other than the fade timer are passed on to the base.
    if (Event->timerId() == FFadeTimer.timerId())
        FadeTick();
    else
        TVodaActiveControl::timerEvent(Event);
}

void TVodaButton::changeEvent(QEvent* Event)
{
    // Disabling the button drops any fade and any press, so enabling it again starts from its
    // normal face.
    if (Event->type() == QEvent::EnabledChange && !isEnabled()) {
        StopFade();
        Pressed = false;
    }
    TVodaActiveControl::changeEvent(Event);
}

void TVodaButton::mousePressEvent(QMouseEvent* Event)
{
    TVodaActiveControl::mousePressEvent(Event);
    // Hover was just set by the base from the press point, so a press on a masked-out part of the
    // button is ignored.
    if (Event->button() == Qt::LeftButton && isEnabled() && Hover()) {
        Pressed = true;
        update();
    }
}

void TVodaButton::mouseReleaseEvent(QMouseEvent* Event)
{
    // The base settles hover first: a release off the button has already
    // cancelled the press.
    TVodaActiveControl::mouseReleaseEvent(Event);
    // A press cancelled by leaving the button, or made with another mouse button, runs no command.
    if (Event->button() != Qt::LeftButton || !isEnabled() || !Pressed)
        return;
    Pressed = false;
    update();
    // Last: the command may rebuild the skin this button belongs to.
    if (Resources && Resources->Entities)
        Resources->Entities->Execute(Link);
}

// ---------------------------------------------------------------- shift button

int ShiftChoice(Qt::KeyboardModifiers Modifiers, const std::array<bool, 4>& Given)
{
    // Each later test overwrites the earlier one, so Shift+Alt with both pairs given picks 3
    // (Alt).
    int Choice = 0;
    if ((Modifiers & Qt::ShiftModifier) && Given[1])
        Choice = 1;
    if ((Modifiers & Qt::ControlModifier) && Given[2])
        Choice = 2;
    if ((Modifiers & Qt::AltModifier) && Given[3])
        Choice = 3;
    return Choice;
}

namespace {

bool IsIdentifier(const std::string& Name)
{
    static const QRegularExpression Pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return Pattern.match(QString::fromStdString(Name)).hasMatch();
}

}  // namespace

TVodaShiftButton::TVodaShiftButton(QWidget* Parent) : TVodaButton(Parent) {}

TVodaShiftButton::~TVodaShiftButton()
{
    if (FTimerHolder)
        FTimerHolder->Unsubscribe(TEntityEvent(this, &TVodaShiftButton::TimerChanged));
}

void TVodaShiftButton::LoadFromXML(const TXMLNode& Element)
{
    TVodaButton::LoadFromXML(Element);
    // The object name is set only when "shb" plus the attribute forms an identifier.
    if (const std::string Name = "shb" + Element.AttributeValue(SkinAttr::ShiftName.Name); IsIdentifier(Name))
        setObjectName(QString::fromStdString(Name));
    static constexpr std::array<const TSkinAttr*, 4> FaceNames{&SkinAttr::Face, &SkinAttr::ShiftFace, &SkinAttr::CtrlFace, &SkinAttr::AltFace};
    static constexpr std::array<const TSkinAttr*, 4> LinkNames{&SkinAttr::Entity, &SkinAttr::ShiftEntity, &SkinAttr::CtrlEntity, &SkinAttr::AltEntity};
    for (size_t I = 0; I < 4; ++I) {
        const std::string Ref = Element.AttributeValue(FaceNames[I]->Name);
        // A face with no reference, or read without resources, stays null.
        Faces[I] = Ref.empty() || !Resources ? nullptr : Resources->ImageByRef(Ref);
        Links[I] = Element.AttributeValue(LinkNames[I]->Name);
    }
    if (Resources && Resources->Entities && !FTimerHolder) {
        FTimerHolder = Resources->Entities->GetHolder("System.Timer");
        FTimerHolder->Subscribe(TEntityEvent(this, &TVodaShiftButton::TimerChanged));
    }
}

void TVodaShiftButton::TimerChanged(TEntityHolder*)
{
    // A hidden button cannot be clicked; it catches up on the tick after it
    // shows. Keys held for another application's window are not ours, and
    // asking the display server only for the active window keeps a player
    // in the background idle.
    if (!ModifierSource && !isVisible())
        return;
    // An injected source always wins; otherwise an inactive window reads as no keys held, which
    // selects the plain pair.
    const Qt::KeyboardModifiers Held = ModifierSource  ? ModifierSource()
                                       : isActiveWindow() ? QGuiApplication::queryKeyboardModifiers()
                                                          : Qt::NoModifier;
    std::array<bool, 4> Given{};
    for (size_t I = 0; I < 4; ++I)
        Given[I] = Faces[I] != nullptr || !Links[I].empty();
    const auto Choice = static_cast<size_t>(ShiftChoice(Held, Given));
    Link = Links[Choice];
    // A repaint is asked for only when the face really changes, so every tick with the same keys
    // paints nothing.
    if (Faces[Choice] != Background) {
        Background = Faces[Choice];
        update();
    }
}
