/*
 * Builds and runs the skin picker window, a list whose first row is the built-in skin and whose
 * other rows are skin names. Each row keeps its skin name in Qt::UserRole, and the built-in row
 * keeps an empty one; SetTexts, Select and Choose all find rows through that value. Fill rebuilds
 * the rows and then calls Select, and ShowIn clamps the size, places the window through
 * SkinSelectorPlace and gives the list focus. A click, or Enter routed from the list by
 * eventFilter into keyPressEvent, ends in Choose, which hands the row's name to OnChosen.
 */
#include "SkinSelector.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Rgb(const QColor& Color) { return Color.name(QColor::HexRgb); }

}  // namespace

// Clamps the centred top-left corner into WorkArea: with WorkArea 0,0 1920x1050, Size 280x320,
// Centre 960,540 and FrameExtra 30, Right is 1640 and Bottom is 700, giving 820,380; a Centre.x of
// 1900 would give 1760, cut to 1640.
QPoint SkinSelectorPlace(const QRect& WorkArea, QSize Size, QPoint Centre, int FrameExtra)
{
    const int Right = WorkArea.left() + WorkArea.width() - Size.width();
    const int Bottom = WorkArea.top() + WorkArea.height() - Size.height() - FrameExtra;
    // The max is taken after the min, so a window wider than WorkArea keeps its left edge on
    // WorkArea's left edge.
    const int X = std::max(WorkArea.left(), std::min(Centre.x() - Size.width() / 2, Right));
    const int Y = std::max(WorkArea.top(), std::min(Centre.y() - Size.height() / 2, Bottom));
    return {X, Y};
}

// With no parent and Qt::Window, the selector is a top-level window of its own.
TSkinSelector::TSkinSelector(const TSelectorColors& Colors)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SkinSelector"));
    resize(280, 320);
    setMinimumSize(220, 160);
    FList = new QListWidget(this);  // owned by this widget
    FList->setFrameShape(QFrame::NoFrame);
    // The filter hands Enter and Esc from the focused list to keyPressEvent.
    FList->installEventFilter(this);
    auto* Layout = new QVBoxLayout(this);  // owned by this widget
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(FList);
    // The player's own dark look, with rows tall enough to read and hit.
    setStyleSheet(QStringLiteral("QWidget#SkinSelector { background: %1; }"
                                 "QListWidget { background: %2; color: %3; border: 1px solid %4; outline: 0; }"
                                 "QListWidget::item { padding: 6px 10px; border: 0; background: transparent; }"
                                 "QListWidget::item:hover { background: %6; }"
                                 "QListWidget::item:selected { background: %5; color: #FFFFFF; }"
                                 "QScrollBar:vertical { background: %2; width: 10px; margin: 0; }"
                                 "QScrollBar::handle:vertical { background: %4; border-radius: 4px; min-height: 24px; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
                      .arg(Rgb(Colors.Window), Rgb(Colors.List), Rgb(Colors.Text), Rgb(Colors.Dim),
                           Rgb(Colors.Highlight), Rgb(Colors.Window.lighter(130))));
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) { Choose(Item); });
    // The list is still empty here, so this only sets the title, and FBuiltInLabel is set to the
    // value it already holds.
    SetTexts("Skin Selector", FBuiltInLabel);
}

// The built-in row is the one whose stored name is empty, so relabelling it needs no row index.
void TSkinSelector::SetTexts(const std::string& Title, const std::string& BuiltInLabel)
{
    setWindowTitle(QString::fromStdString(Title));
    FBuiltInLabel = BuiltInLabel;
    for (int I = 0; I < FList->count(); ++I)
        if (FList->item(I)->data(Qt::UserRole).toString().isEmpty())
            FList->item(I)->setText(QString::fromStdString(BuiltInLabel));
}

void TSkinSelector::Fill(const std::vector<std::string>& Names, const std::string& Current)
{
    // clear() deletes the old items, so pointers to earlier rows must not be kept.
    FList->clear();
    auto Add = [this](const std::string& Name, const std::string& Shown) {
        auto* Item = new QListWidgetItem(QString::fromStdString(Shown));  // owned by the list
        Item->setData(Qt::UserRole, QString::fromStdString(Name));
        FList->addItem(Item);
    };
    // The built-in row always goes first, at row 0, with an empty name; a name repeated in Names
    // gets a row of its own each time.
    Add("", FBuiltInLabel);
    for (const std::string& Name : Names)
        Add(Name, Name);
    Select(Current);
}

// Row 0 is selected first, so a name with no row falls back to the built-in skin; if a name
// appears on several rows, the loop stops at the first.
void TSkinSelector::Select(const std::string& Name)
{
    const QString Wanted = QString::fromStdString(Name);
    FList->setCurrentRow(0);
    for (int I = 0; I < FList->count(); ++I)
        if (FList->item(I)->data(Qt::UserRole).toString() == Wanted) {
            FList->setCurrentRow(I);
            break;
        }
}

void TSkinSelector::ShowIn(const QRect& WorkArea, QPoint Centre)
{
    // The size is shrunk to fit WorkArea first, so SkinSelectorPlace can keep the whole window
    // inside it.
    const QSize Size(std::min(width(), WorkArea.width()), std::min(height(), WorkArea.height()));
    resize(Size);
    // A window manager's title bar is about 30 pixels; room for it is kept
    // so the bottom edge never runs off the screen.
    move(SkinSelectorPlace(WorkArea, Size, Centre, 30));
    show();
    raise();
    activateWindow();
    // The list takes focus last, after the window is shown and activated, so arrow keys and Enter
    // reach it at once.
    FList->setFocus();
}

// Nothing happens with no current item or no OnChosen set; choosing a row does not close the
// window.
void TSkinSelector::Choose(QListWidgetItem* Item)
{
    if (Item && OnChosen)
        OnChosen(Item->data(Qt::UserRole).toString().toStdString());
}

void TSkinSelector::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose(FList->currentItem());
        return;
    default:
        QWidget::keyPressEvent(Event);
    }
}

// Returning true keeps these three keys from the list; arrows and the other keys still go to the
// list and move the selection.
bool TSkinSelector::eventFilter(QObject* Watched, QEvent* Event)
{
    // The list would keep Enter and Esc to itself.
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Escape || Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            keyPressEvent(static_cast<QKeyEvent*>(Event));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
