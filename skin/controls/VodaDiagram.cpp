#include "VodaDiagram.h"

#include "Entities.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QPainter>

#include <algorithm>

TVodaDiagram::TVodaDiagram(QWidget* Parent) : TVodaControl(Parent) {}

TVodaDiagram::~TVodaDiagram()
{
    if (FTimeHolder)
        FTimeHolder->Unsubscribe(TEntityEvent(this, &TVodaDiagram::TimeChanged));
}

void TVodaDiagram::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    DiagramLink = Element.AttributeValue(SkinAttr::Link.Name);
    if (Resources && Resources->Entities && !FTimeHolder) {
        FTimeHolder = Resources->Entities->GetHolder("System.Time");
        FTimeHolder->Subscribe(TEntityEvent(this, &TVodaDiagram::TimeChanged));
    }
}

void TVodaDiagram::AddSample(int64_t Value)
{
    // Each sample moves one slot toward the end, so the oldest one in the last slot is dropped;
    // History has a fixed size and never grows.
    std::move_backward(History.begin(), History.end() - 1, History.end());
    History[0] = Value;
    update();
}

void TVodaDiagram::TimeChanged(TEntityHolder*)
{
    if (Resources && Resources->Entities)
        AddSample(Resources->Entities->GetValue(DiagramLink));
}

std::vector<TVodaDiagram::TColumn> TVodaDiagram::Columns(int Width, int Height) const
{
    std::vector<TColumn> Result;
    const int W = Width - 1, H = Height - 1;
    // Only the rightmost HistoryLength pixels show a sample: in a 1000-wide control x runs
    // 600..999, and in a 100-wide one it runs 0..99.
    for (int X = std::max(0, W - int(HistoryLength) + 1); X <= W; ++X) {
        const auto I = static_cast<size_t>(W - X);
        // A percentage: 100 reaches the top row. Values beyond 0..100 would
        // only draw off the control, so they are held to it.
        const int64_t Percent = std::clamp<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(History[I])), 0, 100);
        // Example: height 101 gives H 100, so 50 percent gives Top 50 and 0 percent gives Top 100,
        // which the check below skips.
        const int Top = H - static_cast<int>(Percent * H / 100);
        if (Top < H)
            Result.push_back({X, Top, H});
    }
    return Result;
}

void TVodaDiagram::Paint(QPainter& Canvas)
{
    TVodaControl::Paint(Canvas);
    const QColor Yellow(255, 255, 0);
    for (const TColumn& Column : Columns(width(), height()))
        Canvas.fillRect(Column.X, Column.Top, 1, Column.Bottom - Column.Top + 1, Yellow);
}
