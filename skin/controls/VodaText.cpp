#include "VodaText.h"

#include "Entities.h"
#include "SkinRes.h"
#include "TextUtils.h"
#include "XMLTree.h"

#include <QFontMetrics>
#include <QPainter>

std::string ShortenText(std::string Text, int Width, const std::function<int(std::string_view)>& Measure)
{
    if (Measure(Text) <= Width)
        return Text;
    const bool Utf8 = IsValidUtf8(Text);
    while (!Text.empty()) {
        if (Measure(Text + "...") <= Width)
            break;
        Text.resize(Utf8 ? PreviousUtf8Char(Text, Text.size()) : Text.size() - 1);
    }
    if (Text.empty())
        return {};
    return Text + "...";
}

int JustifiedLeft(TJustify Justify, int Width, int TextWidth)
{
    switch (Justify) {
    case TJustify::Center:
        return (Width - TextWidth) / 2;
    case TJustify::Right:
        return Width - TextWidth;
    case TJustify::Left:
        break;
    }
    return 0;
}

TVodaText::TVodaText(QWidget* Parent) : TVodaControl(Parent) {}

void TVodaText::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    if (Resources)
        TextFont = Resources->FindFont(Element.AttributeValue("Font"));
    if (TextFont && TextFont->IsSystem)
        setFont(TextFont->Font);
    if (const std::string Color = Element.AttributeValue("FGColor"); !Color.empty() && Resources)
        FontColor = ToQColor(Resources->ColorByName(Color));
    const std::string JustifyText = Element.AttributeValue("Justify");
    Justify = SameText(JustifyText, "Center") ? TJustify::Center
            : SameText(JustifyText, "Right")  ? TJustify::Right
                                              : TJustify::Left;
    if (Text.empty())
        Text = Element.AttributeValue("Text");
    ShowHint = false;
    update();
}

void TVodaText::EntityChanged(TEntityHolder* Sender)
{
    TVodaControl::EntityChanged(Sender);
    if (const auto* Entity = dynamic_cast<const TStringEntity*>(Sender ? Sender->Entity : nullptr)) {
        if (Entity->Text != Text) {
            Text = Entity->Text;
            update();
        }
    }
}

int TVodaText::TextWidth(QPainter& Canvas, std::string_view Value) const
{
    if (TextFont && !TextFont->IsSystem)
        return TextFont->TextWidth(Canvas, Value);
    return QFontMetrics(font(), Canvas.device()).horizontalAdvance(SkinText(Value));
}

std::string TVodaText::ShownText(QPainter& Canvas) const
{
    return ShortenText(Text, width(), [&](std::string_view Value) { return TextWidth(Canvas, Value); });
}

void TVodaText::Paint(QPainter& Canvas)
{
    TVodaControl::Paint(Canvas);
    const std::string Shown = ShownText(Canvas);
    if (Shown.empty())
        return;
    const int X = JustifiedLeft(Justify, width(), TextWidth(Canvas, Shown));
    if (TextFont && !TextFont->IsSystem) {
        TextFont->DrawText(Canvas, QRect(X, 0, std::max(width() - X, 0), height()), Shown);
        return;
    }
    Canvas.setFont(font());
    Canvas.setPen(FontColor);
    Canvas.drawText(QPoint(X, QFontMetrics(font(), Canvas.device()).ascent()), SkinText(Shown));
}
