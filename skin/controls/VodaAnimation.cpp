/*
 * Shows the frames of an image area in turn as the program clock advances. On load, the control
 * resolves its frame area and subscribes to the clock's holder once; it unsubscribes when it is
 * destroyed. Each clock change compares the current frame with the frame last painted and repaints
 * only when they differ.
 */
#include "VodaAnimation.h"

#include "Entities.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QPainter>
#include <QRegularExpression>

int AnimationFrame(int64_t Timer, int Count)
{
    if (Count <= 0)
        return -1;
    // Only the low 32 bits of the clock are kept, read as signed: 2^32 + 5 gives 5, and 2^32 - 1
    // gives -1.
    const auto Clock = static_cast<int32_t>(static_cast<uint32_t>(Timer));
    const int Frame = Clock % Count;
    // C++ "%" keeps the sign of the left side: a clock of -1 with 3 frames gives -1, which is
    // moved to 2.
    return Frame < 0 ? Frame + Count : Frame;
}

TVodaAnimation::TVodaAnimation(QWidget* Parent) : TVodaControl(Parent) {}

TVodaAnimation::~TVodaAnimation()
{
    if (FTimerHolder)
        FTimerHolder->Unsubscribe(TEntityEvent(this, &TVodaAnimation::TimerChanged));
}

void TVodaAnimation::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    // The object name is set only when "ani" plus the attribute forms an identifier; otherwise the
    // name is left as it was.
    static const QRegularExpression Identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (const QString Name = QString::fromStdString("ani" + Element.AttributeValue(SkinAttr::AnimationName.Name));
        Identifier.match(Name).hasMatch())
        setObjectName(Name);
    const std::string Ref = Element.AttributeValue(SkinAttr::Sequence.Name);
    Sequence = Resources && !Ref.empty() ? Resources->ImageByRef(Ref) : nullptr;
    if (Resources && Resources->Entities && !FTimerHolder) {
        FTimerHolder = Resources->Entities->GetHolder("System.Timer");
        FTimerHolder->Subscribe(TEntityEvent(this, &TVodaAnimation::TimerChanged));
    }
    update();
}

int TVodaAnimation::CurrentFrame() const
{
    if (!Sequence)
        return -1;
    const auto* Clock = dynamic_cast<const TBaseEntity*>(FTimerHolder ? FTimerHolder->Entity : nullptr);
    return AnimationFrame(Clock ? Clock->Value : 0, Sequence->FrameCount());
}

void TVodaAnimation::TimerChanged(TEntityHolder*)
{
    // Nothing changes on screen while the frame stays the same (an area of
    // one frame, or a clock that was only re-announced).
    if (CurrentFrame() != FShownFrame)
        update();
}

void TVodaAnimation::Paint(QPainter& Canvas)
{
    TVodaControl::Paint(Canvas);
    // The frame drawn is recorded so TimerChanged can tell whether the next tick changes anything.
    FShownFrame = CurrentFrame();
    if (FShownFrame >= 0)
        Sequence->DrawFrame(FShownFrame, Canvas, 0, 0, width(), height());
}
