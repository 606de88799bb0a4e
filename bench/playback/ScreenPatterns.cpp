/*
 * Classifies captured RGB pixels and compares captures. Each channel is sorted into on, off or in
 * between, and a pixel with every channel on or off maps to a bar colour. Rows are reduced to runs
 * of those colours to test whether they pass through yellow, cyan, green, magenta and red bars in
 * that order. Two equal-sized captures are compared pixel by pixel for the share that changed. A
 * grid of per-cell change counts is reduced to the pixel box where motion concentrates. Nothing is
 * shared between calls, and each function works only on what it is given.
 */
#include "ScreenPatterns.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace bench {

namespace {

enum class TLevel { On, Off, Between };

// 130 to 245 is on and 0 to 70 is off. Values from 71 to 129 and from 246 to 255 are in between,
// and they make the pixel match no colour.
TLevel Level(uint8_t Channel)
{
    if (Channel >= 130 && Channel <= 245)
        return TLevel::On;
    if (Channel <= 70)
        return TLevel::Off;
    return TLevel::Between;
}

struct TRun {
    TBarColour Colour;
    int Width;
};

// Runs of one colour, with runs narrower than MinRun dropped and equal
// neighbours that meet after the drop merged.
std::vector<TRun> ColourRuns(std::span<const TRgb> Row, int MinRun)
{
    // The first pass makes one run per change of colour, Other included. With MinRun 4, A×10, B×2,
    // A×8 loses the B run in the second pass, and the two A runs merge into A×18.
    std::vector<TRun> Raw;
    for (TRgb Pixel : Row) {
        TBarColour Colour = ClassifyBar(Pixel);
        if (!Raw.empty() && Raw.back().Colour == Colour)
            ++Raw.back().Width;
        else
            Raw.push_back({Colour, 1});
    }
    std::vector<TRun> Runs;
    for (const TRun& Run : Raw) {
        if (Run.Width < MinRun)
            continue;
        if (!Runs.empty() && Runs.back().Colour == Run.Colour)
            Runs.back().Width += Run.Width;
        else
            Runs.push_back(Run);
    }
    return Runs;
}

}  // namespace

TBarColour ClassifyBar(TRgb Pixel)
{
    const TLevel R = Level(Pixel.R), G = Level(Pixel.G), B = Level(Pixel.B);
    // For example, (200, 200, 40) is Yellow, while (200, 250, 40) is Other because 250 is above
    // the on range.
    if (R == TLevel::Between || G == TLevel::Between || B == TLevel::Between)
        return TBarColour::Other;
    const bool r = R == TLevel::On, g = G == TLevel::On, b = B == TLevel::On;
    if (r && g && b)
        return TBarColour::Grey;
    if (r && g)
        return TBarColour::Yellow;
    if (g && b)
        return TBarColour::Cyan;
    if (r && b)
        return TBarColour::Magenta;
    if (r)
        return TBarColour::Red;
    if (g)
        return TBarColour::Green;
    if (b)
        return TBarColour::Blue;
    return TBarColour::Other;  // black
}

bool RowCrossesBars(std::span<const TRgb> Row, int MinWidth)
{
    static constexpr std::array Order = {TBarColour::Yellow, TBarColour::Cyan, TBarColour::Green,
                                         TBarColour::Magenta, TBarColour::Red};
    // Slivers under 4 pixels are dropped before matching, so a thin run of another colour between
    // two bars does not break the sequence.
    const std::vector<TRun> Runs = ColourRuns(Row, 4);
    if (Runs.size() < Order.size())
        return false;
    // The five runs must be consecutive and each at least MinWidth wide. Runs before or after
    // them, such as grey or blue, are allowed.
    for (size_t Start = 0; Start + Order.size() <= Runs.size(); ++Start) {
        bool Match = true;
        for (size_t I = 0; I < Order.size() && Match; ++I)
            Match = Runs[Start + I].Colour == Order[I] && Runs[Start + I].Width >= MinWidth;
        if (Match)
            return true;
    }
    return false;
}

bool PixelsDiffer(TRgb A, TRgb B, int Tolerance)
{
    // The sum over channels of (10, 10, 10) against (13, 12, 10) is 5, which counts as a
    // difference only for a Tolerance below 5.
    const int Sum = std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
    return Sum > Tolerance;
}

double ChangedShare(std::span<const TRgb> Before, std::span<const TRgb> After, int Tolerance)
{
    if (Before.empty() || Before.size() != After.size())
        return 0;
    size_t Changed = 0;
    for (size_t I = 0; I < Before.size(); ++I)
        Changed += PixelsDiffer(Before[I], After[I], Tolerance) ? 1 : 0;
    return double(Changed) / double(Before.size());
}

TBox MovingBox(const TMotionGrid& Grid, int MinPoints)
{
    if (Grid.Intervals <= 0 || Grid.Changes.size() != size_t(Grid.Rows) * size_t(Grid.Columns))
        return {};
    auto Moves = [&](int Row, int Column) {
        // A cell moves when it changed in at least half the intervals. With 5 intervals, 3 changes
        // count (6 ≥ 5) and 2 do not.
        return 2 * Grid.Changes[size_t(Row) * size_t(Grid.Columns) + size_t(Column)] >= Grid.Intervals;
    };

    std::vector<int> PerRow(size_t(Grid.Rows), 0);
    int Total = 0;
    for (int Row = 0; Row < Grid.Rows; ++Row)
        for (int Column = 0; Column < Grid.Columns; ++Column)
            if (Moves(Row, Column)) {
                ++PerRow[size_t(Row)];
                ++Total;
            }
    // Total == 0 is also checked, so a MinPoints of zero or less still gives an empty box when
    // nothing moved.
    if (Total < MinPoints || Total == 0)
        return {};

    const int BusiestRow = *std::max_element(PerRow.begin(), PerRow.end());
    std::vector<int> PerColumn(size_t(Grid.Columns), 0);
    int FirstRow = -1, LastRow = -1;
    for (int Row = 0; Row < Grid.Rows; ++Row) {
        // Rows with fewer than a quarter of the busiest row's moving cells are skipped: with a
        // busiest row of 8, a row of 2 is kept and a row of 1 is not. Columns are then counted
        // over the kept rows only.
        if (4 * PerRow[size_t(Row)] < BusiestRow || PerRow[size_t(Row)] == 0)
            continue;
        if (FirstRow < 0)
            FirstRow = Row;
        LastRow = Row;
        for (int Column = 0; Column < Grid.Columns; ++Column)
            PerColumn[size_t(Column)] += Moves(Row, Column) ? 1 : 0;
    }
    const int BusiestColumn = *std::max_element(PerColumn.begin(), PerColumn.end());
    int FirstColumn = -1, LastColumn = -1;
    for (int Column = 0; Column < Grid.Columns; ++Column) {
        if (4 * PerColumn[size_t(Column)] < BusiestColumn || PerColumn[size_t(Column)] == 0)
            continue;
        if (FirstColumn < 0)
            FirstColumn = Column;
        LastColumn = Column;
    }
    // The box spans the first to the last kept row and column, with skipped ones in between
    // included, and is converted to pixels through Left, Top and Step.
    return {Grid.Left + FirstColumn * Grid.Step, Grid.Top + FirstRow * Grid.Step,
            (LastColumn - FirstColumn + 1) * Grid.Step, (LastRow - FirstRow + 1) * Grid.Step};
}

}  // namespace bench
