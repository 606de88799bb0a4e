// Texts: a text entity's text or a fixed text in a system or bitmap font,
// justified and cut with "..." to the control's width. The cutting rule is
// shared with links.
#pragma once

#include "VodaCtl.h"

#include <QColor>

#include <functional>
#include <string>
#include <string_view>

class TSkinResFont;

// Text cut to Width by Measure: a text wider than Width loses characters at
// its end until what is left followed by "..." fits, and gets "..."
// appended; when not even "..." fits the result is empty. Characters are
// whole UTF-8 sequences when the text is UTF-8, otherwise single bytes.
std::string ShortenText(std::string Text, int Width, const std::function<int(std::string_view)>& Measure);

enum class TJustify { Left = 0, Center = 1, Right = 2 };

// Where a line of TextWidth pixels starts in a control Width pixels wide.
int JustifiedLeft(TJustify Justify, int Width, int TextWidth);

class TVodaText : public TVodaControl {
public:
    explicit TVodaText(QWidget* Parent = nullptr);

    void LoadFromXML(const TXMLNode& Element) override;
    void EntityChanged(TEntityHolder* Sender) override;

    // The text as the control shows it: cut to its width.
    std::string ShownText(QPainter& Canvas) const;
    int TextWidth(QPainter& Canvas, std::string_view Value) const;

    TSkinResFont* TextFont = nullptr;  // not owned
    std::string Text;
    TJustify Justify = TJustify::Left;
    QColor FontColor = Qt::black;

protected:
    void Paint(QPainter& Canvas) override;
};
