/*
 * Lays out and draws skin text. ShortenText and WrapText take a Measure callback, so the same
 * cutting rules serve system fonts and bitmap skin fonts; TVodaText passes TextWidth, which uses a
 * bitmap font's own measure or Qt metrics. LoadFromXML reads the font, colour, justification,
 * fixed text and caption key, then calls LanguageChanged to resolve the caption. EntityChanged
 * replaces Text with a string entity's text. Paint draws one shortened line, or wrapped lines when
 * a system-font text has line breaks or overflows and the control has room for at least two lines.
 */
#include "VodaText.h"

#include "Entities.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "TextUtils.h"
#include "XMLTree.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

std::string ShortenText(std::string Text, int Width, const std::function<int(std::string_view)>& Measure)
{
    if (Measure(Text) <= Width)
        return Text;
    const bool Utf8 = IsValidUtf8(Text);
    while (!Text.empty()) {
        // Example with 10-pixel characters and Width 50: "abcdefgh" measures 80, so characters are
        // dropped until "ab..." measures 50 and fits.
        if (Measure(Text + "...") <= Width)
            break;
        // The returned offset becomes the new size, so a multibyte character is dropped whole;
        // text that is not valid UTF-8 is cut one byte at a time.
        Text.resize(Utf8 ? PreviousUtf8Char(Text, Text.size()) : Text.size() - 1);
    }
    if (Text.empty())
        return {};
    return Text + "...";
}

std::vector<std::string> WrapText(const std::string& Text, int Width, int MaxLines,
                                  const std::function<int(std::string_view)>& Measure)
{
    std::vector<std::string> Lines;
    bool Cut = false;
    size_t Start = 0;
    // Start <= size lets a text ending in '\n' yield a final empty line; a missing '\n' clamps End
    // to the size, so End+1 passes it and ends the loop.
    while (Start <= Text.size() && !Cut) {
        const size_t End = std::min(Text.find('\n', Start), Text.size());
        const std::string_view Paragraph = std::string_view(Text).substr(Start, End - Start);
        std::string Line;
        size_t Word = 0;
        while (Word <= Paragraph.size()) {
            const size_t Blank = std::min(Paragraph.find(' ', Word), Paragraph.size());
            const std::string_view Next = Paragraph.substr(Word, Blank - Word);
            const std::string Joined = Line.empty() ? std::string(Next) : Line + " " + std::string(Next);
            // An empty line always takes the next word, even one wider than Width, so a long word
            // becomes its own line and ShortenText cuts it.
            if (Line.empty() || Measure(Joined) <= Width) {
                Line = Joined;
            } else {
                Lines.push_back(ShortenText(Line, Width, Measure));
                Line = std::string(Next);
            }
            Word = Blank + 1;
        }
        Lines.push_back(ShortenText(Line, Width, Measure));
        Start = End + 1;
        // Reading stops once there are more lines than MaxLines; that extra line tells the trim
        // below that text was left over.
        Cut = static_cast<int>(Lines.size()) > MaxLines;
    }
    // A MaxLines below 1 is treated as 1.
    if (static_cast<int>(Lines.size()) > std::max(MaxLines, 1)) {
        Lines.resize(static_cast<size_t>(std::max(MaxLines, 1)));
        // The last line shown says that more follows.
        std::string& Last = Lines.back();
        // An ellipsis added by ShortenText is removed first, so the line does not end with two.
        if (Last.size() >= 3 && Last.compare(Last.size() - 3, 3, "...") == 0)
            Last.resize(Last.size() - 3);
        const bool Utf8 = IsValidUtf8(Last);
        while (!Last.empty() && Measure(Last + "...") > Width)
            Last.resize(Utf8 ? PreviousUtf8Char(Last, Last.size()) : Last.size() - 1);
        Last += "...";
    }
    return Lines;
}

int JustifiedLeft(TJustify Justify, int Width, int TextWidth)
{
    switch (Justify) {
    case TJustify::Center:
        // The result is negative when the text is wider than the control: Width 100 with TextWidth
        // 120 centred starts at -10.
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
        TextFont = Resources->FindFont(Element.AttributeValue(SkinAttr::Font.Name));
    if (TextFont && TextFont->IsSystem)
        setFont(TextFont->Font);
    if (const std::string Color = Element.AttributeValue(SkinAttr::FGColor.Name); !Color.empty() && Resources)
        FontColor = ToQColor(Resources->ColorByName(Color));
    const std::string JustifyText = Element.AttributeValue(SkinAttr::Justify.Name);
    Justify = SameText(JustifyText, "Center") ? TJustify::Center
            : SameText(JustifyText, "Right")  ? TJustify::Right
                                              : TJustify::Left;
    FixedText = Element.AttributeValue(SkinAttr::Text.Name);
    CaptionKey = Element.AttributeValue(SkinAttr::Caption.Name);
    // A Text set before loading is kept; the fixed text only fills an empty one.
    if (Text.empty())
        Text = FixedText;
    ShowHint = false;
    LanguageChanged();
}

void TVodaText::LanguageChanged()
{
    // A text entity's text wins over any caption.
    const bool FromEntity = Holder && dynamic_cast<const TStringEntity*>(Holder->Entity);
    // With no caption key, or with a string entity linked, Text is left unchanged.
    if (!CaptionKey.empty() && !FromEntity && Resources) {
        const std::optional<std::string> Caption = Resources->FindText(CaptionKey);
        // A key missing from the language table falls back to the skin's fixed text.
        Text = Caption ? *Caption : FixedText;
    }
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
    // Bitmap skin fonts measure themselves; system fonts use Qt metrics on the painter's device,
    // so the widths match what is drawn.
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
        // Bitmap fonts draw only the shortened single line; wrapping is done only for system
        // fonts.
        TextFont->DrawText(Canvas, QRect(X, 0, std::max(width() - X, 0), height()), Shown);
        return;
    }
    Canvas.setFont(font());
    Canvas.setPen(FontColor);
    const QFontMetrics Metrics(font(), Canvas.device());
    // A text with line breaks (an alert's message), or too long for one
    // line where there is room for more, takes the lines the control has
    // room for.
    const int Room = height() / std::max(Metrics.lineSpacing(), 1);
    // Wrapping works on the full Text, not the shortened one, and each wrapped line is justified
    // on its own.
    if (Room >= 2 && (Text.find('\n') != std::string::npos || TextWidth(Canvas, Text) > width())) {
        const auto Lines = WrapText(Text, width(), Room, [&](std::string_view Value) { return TextWidth(Canvas, Value); });
        for (size_t I = 0; I < Lines.size(); ++I)
            Canvas.drawText(QPoint(JustifiedLeft(Justify, width(), TextWidth(Canvas, Lines[I])),
                                   Metrics.ascent() + static_cast<int>(I) * Metrics.lineSpacing()),
                            SkinText(Lines[I]));
        return;
    }
    Canvas.drawText(QPoint(X, Metrics.ascent()), SkinText(Shown));
}
