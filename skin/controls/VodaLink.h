// A text hyperlink: underlined and blue under the pointer, red while
// pressed; a click hands its address to "System.Execute".
#pragma once

#include "VodaActive.h"

#include <QColor>

class TVodaLink : public TVodaActiveControl {
public:
    explicit TVodaLink(QWidget* Parent = nullptr);

    void LoadFromXML(const TXMLNode& Element) override;

    // The address; when the skin gives none, the linked text entity's text
    // at the first paint that finds one.
    std::string URL;
    QColor FontColor = Qt::black;
    bool Underline = false;

protected:
    void Paint(QPainter& Canvas) override;
    void HoverChanged() override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FPressed = false;
};
