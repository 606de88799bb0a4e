// Texts: a text entity's text or a fixed text in a system or bitmap font,
// justified and cut with "..." to the control's width. The cutting rule is
// shared with links.
#pragma once

#include "VodaCtl.h"

#include <QColor>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSkinResFont;

// Text cut to Width by Measure: a text wider than Width loses characters at
// its end until what is left followed by "..." fits, and gets "..."
// appended; when not even "..." fits the result is empty. Characters are
// whole UTF-8 sequences when the text is UTF-8, otherwise single bytes.
std::string ShortenText(std::string Text, int Width, const std::function<int(std::string_view)>& Measure);

// A text of several lines (it holds line breaks) laid out in at most
// MaxLines lines of Width: each line broken between words where it is too
// wide, a word wider than a line cut with "..."; when lines are left over
// the last line shown ends in "...".
std::vector<std::string> WrapText(const std::string& Text, int Width, int MaxLines,
                                  const std::function<int(std::string_view)>& Measure);

enum class TJustify { Left = 0, Center = 1, Right = 2 };

// Where a line of TextWidth pixels starts in a control Width pixels wide.
int JustifiedLeft(TJustify Justify, int Width, int TextWidth);

class TVodaText : public TVodaControl {
public:
    explicit TVodaText(QWidget* Parent = nullptr);

    void LoadFromXML(const TXMLNode& Element) override;
    void EntityChanged(TEntityHolder* Sender) override;
    // A text with a "Caption" key shows that key's language text, looked
    // up again whenever the language changes.
    void LanguageChanged() override;

    // The text as the control shows it: cut to its width.
    std::string ShownText(QPainter& Canvas) const;
    int TextWidth(QPainter& Canvas, std::string_view Value) const;

    TSkinResFont* TextFont = nullptr;  // not owned
    std::string Text;
    // "Caption": a language key whose text replaces "Text" (which stays
    // the text shown while the table has no entry for the key).
    std::string CaptionKey;
    std::string FixedText;
    TJustify Justify = TJustify::Left;
    QColor FontColor = Qt::black;

protected:
    void Paint(QPainter& Canvas) override;
};
