// The playlist as a skin shows it: the skinned control of the "PlayList"
// element, holding a one-column grid that paints a row per entry, reports
// the highlighted row back to the list, loads an entry on double click and
// takes files dropped from the desktop.
#pragma once

#include "VodaCtl.h"

#include <QAbstractScrollArea>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class TEntityHolder;
class TEntityManager;
class TPlayList;
struct TEntry;

// The first entry from From on (wrapping round the end) whose title holds
// Text, ignoring letter case; -1 for an empty text or when none does.
int FindTitle(const std::vector<TEntry>& Entries, std::string_view Text, int From);

// A single-column owner-drawn grid: rows of DefaultRowHeight pixels in one
// column DefaultColWidth pixels wide, a vertical scroll bar that moves whole
// rows, and a focus row moved by clicks, drags and the arrow, page, home
// and end keys. Only the rows in sight are painted.
class TPlayListGrid : public QAbstractScrollArea {
public:
    static constexpr int DefaultRowHeight = 15;
    static constexpr int DefaultColWidth = 500;

    explicit TPlayListGrid(QWidget* Parent = nullptr);

    // Executes "PlayList.Load(Selected)" on double click; set by the owner.
    TEntityManager* EntityManager = nullptr;
    // The list shown; none while it is empty or the link is not a playlist.
    TPlayList* PlayList = nullptr;

    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    // The focus row: where the last click or key left it.
    int Row() const { return FRow; }
    int TopRow() const;
    void SetTopRow(int Value);
    // Rows that fit whole into the visible height (at least one).
    int VisibleRowCount() const;
    // The cell of a row in viewport coordinates (it may lie out of sight).
    QRect CellRect(int Row) const;
    // The row under a viewport point, -1 below the last row or right of the column.
    int RowAt(QPoint Pos) const;
    // The text the row shows, empty without a list or for a row the list
    // does not hold.
    std::string CellText(int Row) const;
    // The background: the colour of the owning control.
    QColor GridColor() const;

    // The skin's colours for the rows (the defaults: cyan text, the entry
    // being played white, the selection bar pure blue) and the room left of
    // the text; the scroll bar is drawn in the row colours.
    QColor TextColor{0, 255, 255};
    QColor CurrentColor{255, 255, 255};
    QColor SelectColor{0, 0, 255};
    int Padding = 0;
    void ApplyColors();

    // " %.Nd. %s" with N the number of decimal digits of Count (1 for an
    // empty list) and the 1-based row number.
    static std::string RowText(int Row, int Count, std::string_view Title);
    static int NumberWidth(int Count);

    // Moves the focus row there if SelectCell agrees, and brings it into sight.
    void FocusRow(int Row);

protected:
    // Paints one row; Rect is the cell in viewport coordinates.
    virtual void DrawCell(QPainter& Canvas, int Row, const QRect& Rect);
    // Asked before the focus row moves to Row; false keeps it where it is.
    virtual bool SelectCell(int Row);
    virtual void DblClick();

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;

private:
    void UpdateScrollRange();

    int FRowCount = 3;
    int FRow = 0;
};

class TSkinPlayList : public TVodaControl {
public:
    explicit TSkinPlayList(QWidget* Parent = nullptr);
    ~TSkinPlayList() override;

    // Besides the common attributes: "FGColor" (row text), "CurrentColor"
    // (the entry being played), "SelectColor" (the selection bar) and
    // "Padding" (pixels left of the text).
    void LoadFromXML(const TXMLNode& Element) override;
    void EntityChanged(TEntityHolder* Sender) override;
    void SkinLoaded() override;

    TPlayListGrid* Grid() const { return FGrid.get(); }
    // The list dropped files go to: the linked one, else the application's
    // list registered as "PlayList".
    TPlayList* TargetPlayList() const;

    // Type to find: a small field over the list; each change of its text
    // selects the first entry from the selected one on whose title holds
    // it, Down (or F3) the next one after it, Enter plays the selected
    // entry, Esc closes the field.
    void StartQuickSearch();
    QLineEdit* QuickSearchField() const { return FSearch; }

protected:
    void Resized() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    // Deleted before the widget base, which would otherwise delete it as a child.
    std::unique_ptr<TPlayListGrid> FGrid;
    QLineEdit* FSearch = nullptr;  // a child, made on first use
    void PlaceSearch();
    // Selects the first match from From on; false when nothing matches.
    bool SearchFrom(int From);
};
