// The skin selector: a small window listing the skins under "Skins/" after
// the built-in one. A click or Enter chooses, Esc closes; it stays on the
// screen and wears the built-in skin's dark colours like the rest of the
// player.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

struct TSelectorColors {
    QColor Window{0x1B, 0x1E, 0x25};
    QColor List{0x13, 0x15, 0x1A};
    QColor Text{0xEE, 0xF0, 0xF4};
    QColor Dim{0x8E, 0x95, 0xA4};
    QColor Highlight{0x5B, 0x8C, 0xFF};
};

class TSkinSelector : public QWidget {
public:
    explicit TSkinSelector(const TSelectorColors& Colors);

    // The built-in skin first (an empty name shown as BuiltInLabel), then
    // Names in their order; Current is selected.
    void Fill(const std::vector<std::string>& Names, const std::string& Current);
    // Selects the entry of Name (the built-in one for an empty name).
    void Select(const std::string& Name);
    void SetTexts(const std::string& Title, const std::string& BuiltInLabel);
    // Shown in the lower left of WorkArea, wholly inside it.
    void ShowIn(const QRect& WorkArea, QPoint Centre);

    // The skin name (empty for the built-in skin) a click or Enter chose.
    std::function<void(const std::string&)> OnChosen;

    QListWidget* List() const { return FList; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Choose(QListWidgetItem* Item);

    QListWidget* FList;  // owned by this widget
    std::string FBuiltInLabel = "(built-in skin)";
};

// Where a window of Size stands centred on Centre (the main window's
// centre), moved wholly inside WorkArea (FrameExtra: what the window
// manager's frame adds to the height).
QPoint SkinSelectorPlace(const QRect& WorkArea, QSize Size, QPoint Centre, int FrameExtra);
