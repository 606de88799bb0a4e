#include "VodaLink.h"

#include "Entities.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "VodaText.h"
#include "XMLTree.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TVodaLink::TVodaLink(QWidget* Parent) : TVodaActiveControl(Parent) {}

void TVodaLink::LoadFromXML(const TXMLNode& Element)
{
    // A "Cursor" attribute read by the base may replace the hand.
    setCursor(Qt::PointingHandCursor);
    TVodaActiveControl::LoadFromXML(Element);
    URL = Element.AttributeValue(SkinAttr::URL.Name);
}

void TVodaLink::HoverChanged()
{
    Underline = Hover();
    FontColor = Hover() ? QColor(0, 0, 255) : QColor(0, 0, 0);
    if (!Hover())
        FPressed = false;  // leaving cancels a press, as for buttons
    update();
}

void TVodaLink::mousePressEvent(QMouseEvent* Event)
{
    TVodaActiveControl::mousePressEvent(Event);
    FontColor = QColor(255, 0, 0);
    FPressed = Event->button() == Qt::LeftButton && Hover();
    update();
}

void TVodaLink::mouseReleaseEvent(QMouseEvent* Event)
{
    TVodaActiveControl::mouseReleaseEvent(Event);
    // Back to the colour of the pointer's place: blue on the link.
    FontColor = Hover() ? QColor(0, 0, 255) : QColor(0, 0, 0);
    update();
    const bool Open = FPressed && Event->button() == Qt::LeftButton && Hover();
    FPressed = false;
    // Last: opening the address may take a while or change the skin.
    if (Open && Resources && Resources->Entities)
        Resources->Entities->Execute("System.Execute(" + URL + ")");
}

void TVodaLink::Paint(QPainter& Canvas)
{
    TVodaActiveControl::Paint(Canvas);
    if (URL.empty() && !Link.empty() && Resources && Resources->Entities)
        URL = Resources->Entities->GetText(Link);
    QFont Font = font();
    Font.setUnderline(Underline);
    const QFontMetrics Metrics(Font, Canvas.device());
    const std::string Shown =
        ShortenText(URL, width(), [&](std::string_view Value) { return Metrics.horizontalAdvance(SkinText(Value)); });
    if (Shown.empty())
        return;
    const QString Text = SkinText(Shown);
    Canvas.setFont(Font);
    Canvas.setPen(FontColor);
    Canvas.drawText(QPoint((width() - Metrics.horizontalAdvance(Text)) / 2, Metrics.ascent()), Text);
}
