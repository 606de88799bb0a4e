#include "PListView.h"

#include "Entities.h"
#include "PList.h"
#include "SkinLayout.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The local files of a drop in drop order; other addresses are not files.
std::vector<std::string> DroppedFiles(const QMimeData* Data)
{
    std::vector<std::string> Paths;
    if (!Data || !Data->hasUrls())
        return Paths;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile())
            if (const QString Path = Url.toLocalFile(); !Path.isEmpty())
                Paths.push_back(QFile::encodeName(Path).toStdString());
    return Paths;
}

}  // namespace

// ---------------------------------------------------------------- grid

TPlayListGrid::TPlayListGrid(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bar scrolls whole rows and the rows follow the thumb while it is dragged.
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of the viewport is painted by the grid itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    UpdateScrollRange();
}

int TPlayListGrid::NumberWidth(int Count)
{
    int Width = 1;
    for (int Rest = Count; Rest >= 10; Rest /= 10)
        ++Width;
    return Width;
}

std::string TPlayListGrid::RowText(int Row, int Count, std::string_view Title)
{
    char Number[32];
    std::snprintf(Number, sizeof(Number), " %.*d. ", NumberWidth(Count), Row + 1);
    std::string Text(Number);
    Text.append(Title);
    return Text;
}

std::string TPlayListGrid::CellText(int Row) const
{
    // The list may have changed since the last notification: only rows it
    // holds have a text.
    if (!PlayList || Row < 0 || Row >= PlayList->Count())
        return {};
    return RowText(Row, PlayList->Count(), PlayList->Entries[static_cast<size_t>(Row)].Title);
}

QColor TPlayListGrid::GridColor() const
{
    if (auto* Owner = dynamic_cast<const TVodaControl*>(parentWidget()))
        return Owner->Color();
    return palette().color(QPalette::Window);
}

void TPlayListGrid::ApplyColors()
{
    // The bar in the list's own colours: the groove is the background, the
    // handle a blend of text and background.
    const QColor Back = GridColor();
    QColor Handle = TextColor;
    Handle.setRgb((TextColor.red() + 2 * Back.red()) / 3, (TextColor.green() + 2 * Back.green()) / 3,
                  (TextColor.blue() + 2 * Back.blue()) / 3);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: %1; width: 10px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 24px; margin: 1px; }"
                       "QScrollBar::handle:vertical:hover { background: %3; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(Back.name(), Handle.name(), Handle.lighter(130).name()));
    viewport()->update();
}

void TPlayListGrid::SetRowCount(int Value)
{
    FRowCount = std::max(Value, 0);
    // The focus row stays on a row the grid has, without asking: the list
    // already knows what changed.
    FRow = std::clamp(FRow, 0, std::max(FRowCount - 1, 0));
    UpdateScrollRange();
    viewport()->update();
}

int TPlayListGrid::TopRow() const { return verticalScrollBar()->value(); }

void TPlayListGrid::SetTopRow(int Value) { verticalScrollBar()->setValue(Value); }

int TPlayListGrid::VisibleRowCount() const { return std::max(viewport()->height() / DefaultRowHeight, 1); }

QRect TPlayListGrid::CellRect(int Row) const
{
    return QRect(0, (Row - TopRow()) * DefaultRowHeight, DefaultColWidth, DefaultRowHeight);
}

int TPlayListGrid::RowAt(QPoint Pos) const
{
    if (Pos.x() < 0 || Pos.x() >= DefaultColWidth || Pos.y() < 0)
        return -1;
    const int Row = TopRow() + Pos.y() / DefaultRowHeight;
    return Row < FRowCount ? Row : -1;
}

void TPlayListGrid::UpdateScrollRange()
{
    const int Visible = VisibleRowCount();
    QScrollBar* Bar = verticalScrollBar();
    Bar->setPageStep(Visible);
    // The last row can be scrolled up to the bottom edge, no further.
    Bar->setRange(0, std::max(FRowCount - Visible, 0));
}

void TPlayListGrid::DrawCell(QPainter& Canvas, int Row, const QRect& Rect)
{
    if (!PlayList)
        return;
    // One pixel up and left: the row covers the line the row above left.
    const QRect Cell = Rect.adjusted(-1, -1, 0, 0);
    Canvas.fillRect(Cell, Row == PlayList->Selected ? SelectColor : GridColor());
    const std::string Text = CellText(Row);
    if (Text.empty())
        return;
    Canvas.setPen(Row == PlayList->Current ? CurrentColor : TextColor);
    // There is no horizontal scrolling: a name too long for the row in
    // sight ends in "...".
    const int Width = std::min(Cell.right(), viewport()->width()) - Cell.left() - Padding;
    const QString Shown = Canvas.fontMetrics().elidedText(SkinText(Text), Qt::ElideRight, std::max(Width, 0));
    Canvas.drawText(QRect(Cell.left() + Padding, Cell.top() + 1, std::max(Width, 0), Cell.height() - 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Shown);
}

void TPlayListGrid::paintEvent(QPaintEvent* Event)
{
    QPainter Canvas(viewport());
    const QRect Clip = Event->rect();
    Canvas.fillRect(Clip, GridColor());
    if (!PlayList || FRowCount == 0)
        return;
    Canvas.setFont(font());
    // Only the rows that reach into the area to paint, top to bottom so
    // that each row covers the line the one above leaves.
    const int Top = TopRow();
    const int First = Top + std::max(Clip.top() / DefaultRowHeight - 1, 0);
    const int Last = std::min(FRowCount - 1, Top + (Clip.bottom() + 1) / DefaultRowHeight);
    for (int Row = First; Row <= Last; ++Row)
        DrawCell(Canvas, Row, CellRect(Row));
}

void TPlayListGrid::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRange();
}

void TPlayListGrid::scrollContentsBy(int, int DY)
{
    // The rows in sight move; only the rows scrolled in are painted anew.
    viewport()->scroll(0, DY * DefaultRowHeight);
}

bool TPlayListGrid::SelectCell(int Row)
{
    if (PlayList) {
        PlayList->Selected = Row;
        PlayList->Changed();
    }
    return true;
}

void TPlayListGrid::DblClick()
{
    if (EntityManager)
        EntityManager->Execute("PlayList.Load(Selected)");
}

void TPlayListGrid::FocusRow(int Row)
{
    if (FRowCount == 0)
        return;
    Row = std::clamp(Row, 0, FRowCount - 1);
    if (!SelectCell(Row))
        return;
    // The selection may have changed the rows (the list notifies).
    if (FRowCount == 0)
        return;
    FRow = std::clamp(Row, 0, FRowCount - 1);
    const int Visible = VisibleRowCount();
    if (FRow < TopRow())
        SetTopRow(FRow);
    else if (FRow >= TopRow() + Visible)
        SetTopRow(FRow - Visible + 1);
    viewport()->update();
}

void TPlayListGrid::mousePressEvent(QMouseEvent* Event)
{
    // The grid keeps its clicks: they never drag the skin window.
    Event->accept();
    if (Event->button() != Qt::LeftButton)
        return;
    if (const int Row = RowAt(Event->position().toPoint()); Row >= 0)
        FocusRow(Row);
}

void TPlayListGrid::mouseMoveEvent(QMouseEvent* Event)
{
    Event->accept();
    if (!(Event->buttons() & Qt::LeftButton))
        return;
    // Dragging with the button down moves the focus row along, one row a
    // move beyond the top or bottom edge.
    const QPoint Pos = Event->position().toPoint();
    int Row;
    if (Pos.y() < 0)
        Row = FRow - 1;
    else if (Pos.y() >= viewport()->height())
        Row = FRow + 1;
    else
        Row = RowAt(QPoint(0, Pos.y()));
    if (Row >= 0 && Row < FRowCount && Row != FRow)
        FocusRow(Row);
}

void TPlayListGrid::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Event->accept();
    if (Event->button() != Qt::LeftButton)
        return;
    // The second press of a double click arrives as this event alone: it
    // selects the row under the mouse as a press would, then loads.
    if (const int Row = RowAt(Event->position().toPoint()); Row >= 0)
        FocusRow(Row);
    DblClick();
}

void TPlayListGrid::keyPressEvent(QKeyEvent* Event)
{
    const int Page = VisibleRowCount();
    switch (Event->key()) {
    case Qt::Key_Up:
        FocusRow(FRow - 1);
        break;
    case Qt::Key_Down:
        FocusRow(FRow + 1);
        break;
    case Qt::Key_PageUp:
        FocusRow(FRow - Page);
        break;
    case Qt::Key_PageDown:
        FocusRow(FRow + Page);
        break;
    case Qt::Key_Home:
        FocusRow(0);
        break;
    case Qt::Key_End:
        FocusRow(FRowCount - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

// ---------------------------------------------------------------- control

int FindTitle(const std::vector<TEntry>& Entries, std::string_view Text, int From)
{
    const int Count = static_cast<int>(Entries.size());
    if (Text.empty() || Count == 0)
        return -1;
    const QString Wanted = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const int Start = From < 0 || From >= Count ? 0 : From;
    for (int Step = 0; Step < Count; ++Step) {
        const int Index = (Start + Step) % Count;
        const std::string& Title = Entries[static_cast<size_t>(Index)].Title;
        if (QString::fromUtf8(Title.data(), static_cast<qsizetype>(Title.size())).contains(Wanted, Qt::CaseInsensitive))
            return Index;
    }
    return -1;
}

TSkinPlayList::TSkinPlayList(QWidget* Parent)
    : TVodaControl(Parent), FGrid(std::make_unique<TPlayListGrid>(this))
{
    FGrid->setGeometry(rect());
    // Shown once the linked list has entries; until then the skin's own
    // background shows.
    FGrid->hide();
}

TSkinPlayList::~TSkinPlayList() = default;

void TSkinPlayList::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    if (Resources) {
        auto Take = [&](std::string_view Name, QColor& Color) {
            if (const std::string Text = Element.AttributeValue(Name); !Text.empty())
                Color = ToQColor(Resources->ColorByName(Text));
        };
        Take(SkinAttr::ListColor.Name, FGrid->TextColor);
        Take(SkinAttr::CurrentColor.Name, FGrid->CurrentColor);
        Take(SkinAttr::SelectColor.Name, FGrid->SelectColor);
    }
    FGrid->Padding = std::clamp(ParseSkinInt(Element.AttributeValue(SkinAttr::Padding.Name)).value_or(SkinAttr::Padding.First), 0, 64);
    FGrid->ApplyColors();
}

void TSkinPlayList::Resized()
{
    TVodaControl::Resized();
    FGrid->setGeometry(rect());
    PlaceSearch();
}

void TSkinPlayList::PlaceSearch()
{
    if (!FSearch)
        return;
    const int Height = std::min(FSearch->sizeHint().height(), height());
    FSearch->setGeometry(0, height() - Height, width(), Height);
}

void TSkinPlayList::StartQuickSearch()
{
    if (!FSearch) {
        FSearch = new QLineEdit(this);
        FSearch->setClearButtonEnabled(false);
        FSearch->installEventFilter(this);
        QObject::connect(FSearch, &QLineEdit::textEdited, FSearch, [this](const QString&) {
            const TPlayList* List = TargetPlayList();
            // The selected entry stays while it still matches the longer text.
            if (List && !SearchFrom(List->Selected))
                FSearch->setStyleSheet(QStringLiteral("color: red"));
            else
                FSearch->setStyleSheet(QString());
        });
    }
    FSearch->clear();
    FSearch->setStyleSheet(QString());
    PlaceSearch();
    FSearch->show();
    FSearch->raise();
    FSearch->setFocus();
}

bool TSkinPlayList::SearchFrom(int From)
{
    TPlayList* List = TargetPlayList();
    if (!List || !FSearch)
        return false;
    const int Found = FindTitle(List->Entries, FSearch->text().toStdString(), From);
    if (Found < 0)
        return false;
    // Through the grid: the row comes into sight and the list is told.
    if (FGrid->PlayList == List)
        FGrid->FocusRow(Found);
    else {
        List->Selected = Found;
        List->Changed();
    }
    return true;
}

bool TSkinPlayList::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FSearch || Event->type() != QEvent::KeyPress)
        return TVodaControl::eventFilter(Watched, Event);
    const auto* Key = static_cast<QKeyEvent*>(Event);
    switch (Key->key()) {
    case Qt::Key_Escape:
        FSearch->hide();
        FGrid->setFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FSearch->hide();
        FGrid->setFocus();
        if (Resources && Resources->Entities)
            Resources->Entities->Execute("PlayList.Load(Selected)");
        return true;
    case Qt::Key_Down:
    case Qt::Key_F3:
        if (const TPlayList* List = TargetPlayList())
            SearchFrom(List->Selected + 1);
        return true;
    default:
        return TVodaControl::eventFilter(Watched, Event);
    }
}

void TSkinPlayList::SkinLoaded()
{
    TVodaControl::SkinLoaded();
    setAcceptDrops(true);
}

void TSkinPlayList::EntityChanged(TEntityHolder* Sender)
{
    TVodaControl::EntityChanged(Sender);
    FGrid->EntityManager = Resources ? Resources->Entities : nullptr;
    auto* List = Holder ? dynamic_cast<TPlayList*>(Holder->Entity) : nullptr;
    if (List && List->Count() > 0) {
        FGrid->SetRowCount(List->Count());
        FGrid->PlayList = List;
        FGrid->show();
        FGrid->viewport()->update();
    } else {
        // Without a list under the link the grid must not keep the old one:
        // the registry no longer holds it and it may be freed.
        FGrid->PlayList = nullptr;
        FGrid->hide();
    }
}

TPlayList* TSkinPlayList::TargetPlayList() const
{
    if (auto* List = Holder ? dynamic_cast<TPlayList*>(Holder->Entity) : nullptr)
        return List;
    if (Resources && Resources->Entities)
        return dynamic_cast<TPlayList*>(Resources->Entities->GetHolder(TPlayList::EntityName)->Entity);
    return nullptr;
}

void TSkinPlayList::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!DroppedFiles(Event->mimeData()).empty() && TargetPlayList())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSkinPlayList::dragMoveEvent(QDragMoveEvent* Event)
{
    if (!DroppedFiles(Event->mimeData()).empty() && TargetPlayList())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSkinPlayList::dropEvent(QDropEvent* Event)
{
    const std::vector<std::string> Paths = DroppedFiles(Event->mimeData());
    TPlayList* List = TargetPlayList();
    if (Paths.empty() || !List) {
        Event->ignore();
        return;
    }
    // Appended by type at the end; nothing is cleared and nothing starts.
    List->AddFiles(Paths);
    Event->acceptProposedAction();
}
