/*
 * Title text that scrolls when it is too wide for its place. The control subscribes to the program
 * clock's holder when it loads and unsubscribes when it is destroyed. Each clock change asks for a
 * repaint only when the scroll step has moved. Paint records the step it drew, and ScrolledText
 * rotates the text by that many characters.
 */
#include "ClassicTicker.h"

#include "Entities.h"
#include "SkinRes.h"

#include <QPainter>

#include <vector>

std::string ScrolledText(const std::string& Text, int64_t Step)
{
    // The separator is part of the loop, so the end of the text and its start never touch while it
    // scrolls.
    const std::string Loop = Text + "  ***  ";
    std::vector<size_t> Starts;  // where each character begins
    for (size_t I = 0; I < Loop.size(); ++I)
        if ((static_cast<unsigned char>(Loop[I]) & 0xC0) != 0x80)
            Starts.push_back(I);
    if (Starts.empty())
        return Loop;
    const auto Count = static_cast<int64_t>(Starts.size());
    // The double modulo keeps the index in range for any step. With 5 character starts, Step 7
    // cuts at start 2 and Step -1 cuts at start 4.
    const size_t Cut = Starts[size_t(((Step % Count) + Count) % Count)];
    return Loop.substr(Cut) + Loop.substr(0, Cut);
}

TClassicTicker::TClassicTicker(QWidget* Parent) : TVodaText(Parent) {}

TClassicTicker::~TClassicTicker()
{
    if (FTimerHolder)
        FTimerHolder->Unsubscribe(TEntityEvent(this, &TClassicTicker::TimerChanged));
}

void TClassicTicker::LoadFromXML(const TXMLNode& Element)
{
    TVodaText::LoadFromXML(Element);
    // The holder is fetched only once, so loading again does not subscribe twice.
    if (Resources && Resources->Entities && !FTimerHolder) {
        FTimerHolder = Resources->Entities->GetHolder("System.Timer");
        FTimerHolder->Subscribe(TEntityEvent(this, &TClassicTicker::TimerChanged));
    }
}

int64_t TClassicTicker::Step() const
{
    const auto* Clock = dynamic_cast<const TBaseEntity*>(FTimerHolder ? FTimerHolder->Entity : nullptr);
    return Clock ? Clock->Value / TicksPerStep : 0;
}

void TClassicTicker::TimerChanged(TEntityHolder*)
{
    // FShownStep is -1 while the text fits, so clock ticks cause no repaints then.
    if (FShownStep >= 0 && Step() != FShownStep)
        update();
}

void TClassicTicker::Paint(QPainter& Canvas)
{
    // A text that fits stands still; only one that does not fit scrolls.
    if (TextWidth(Canvas, Text) <= width()) {
        FShownStep = -1;
        TVodaText::Paint(Canvas);
        return;
    }
    // The base control is painted without TVodaText's own text drawing, and the rotated text is
    // drawn in its place.
    TVodaControl::Paint(Canvas);
    FShownStep = Step();
    const std::string Shown = ScrolledText(Text, FShownStep);
    if (TextFont && !TextFont->IsSystem) {
        TextFont->DrawText(Canvas, QRect(0, 0, width(), height()), Shown);
        return;
    }
    Canvas.setFont(font());
    Canvas.setPen(FontColor);
    Canvas.drawText(QPoint(0, QFontMetrics(font(), Canvas.device()).ascent()), SkinText(Shown));
}
