// The playlist view on Qt's offscreen platform: row texts, the highlight
// colours read back from a grab, clicks, keys, double click, dropped files
// and that only the rows in sight are painted.
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "PListView.h"
#include "Settings.h"
#include "SkinRes.h"
#include "Streams.h"
#include "XMLTree.h"

#include "../../core/TestFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Dialog hooks handed to the playlist. Asking for files gives an empty list and asking for a
// folder gives an empty string, both straight away, so no window ever opens during a run.
class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

// Row N's band starts at N * RowHeight, so every probe position below is written in rows and stays
// right whatever the grid's default row height is.
constexpr int RowHeight = TPlayListGrid::DefaultRowHeight;
// Colours without their alpha byte, as PixelAt gives them.
constexpr QRgb Background = 0x203040;
// With no skin colours set, the highlight checks expect Blue as the selection bar, Cyan as
// ordinary row text and White as the text of the current entry.
constexpr QRgb Blue = 0x0000ff;
constexpr QRgb Cyan = 0x00ffff;
constexpr QRgb White = 0xffffff;

// How many pixels of a row's band (its visible lines, left of ProbeRight)
// have that colour.
int CountColor(const QImage& Image, int Band, QRgb Color, int Right)
{
    // Counts matching pixels in columns 0 to Right - 1 and lines Band * RowHeight to Band *
    // RowHeight + RowHeight - 2. The band's last line is skipped because the next row already
    // begins there: for Band 2 the lines run from 2 * RowHeight to 3 * RowHeight - 2. Masking with
    // 0xffffff drops the alpha byte so pixels compare equal to the constants, and a Right of 0
    // gives 0.
    int Count = 0;
    for (int Y = Band * RowHeight; Y < Band * RowHeight + RowHeight - 1; ++Y)
        for (int X = 0; X < Right; ++X)
            if ((Image.pixel(X, Y) & 0xffffff) == Color)
                ++Count;
    return Count;
}

QRgb PixelAt(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xffffff; }

class PlayListViewTest : public ::testing::Test {
protected:
    // Builds a 300 by 150 playlist control from a one-element skin and shows it on the platform in
    // use. The lists are reset and the playlist is registered under its entity name before the
    // skin is read, so the control's Link names an entity already in place. The view is given the
    // resource manager, which is built on the entity manager, before it reads its XML.
    PlayListViewTest()
    {
        Integrator.ResetLists();
        Entities.SetEntity(TPlayList::EntityName, &PlayList);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        View = std::make_unique<TSkinPlayList>();
        View->Resources = Resources.get();
        // The BGColor here is the Background constant, so any pixel the grid does not cover reads
        // as Background.
        TMemoryStream Stream(R"(<PlayList Pos="0,0" Size="300,150" Link="PlayList" BGColor="#203040"/>)");
        Tree.LoadFromStream(&Stream);
        View->LoadFromXML(*Tree.Root());
        View->SkinLoaded();
        // Exact glyph colours: no blending with the background.
        QFont Font = View->font();
        Font.setStyleStrategy(QFont::NoAntialias);
        View->setFont(Font);
        View->show();
        // Each notification sent to the playlist's subscribers increments Notified. The click
        // checks read it to see that selecting a row announced a change.
        Entities.Subscribe(TPlayList::EntityName, TEntityEvent(this, &PlayListViewTest::Count));
    }
    // The view is destroyed first, while the playlist and entity manager it points to still exist.
    // Then the playlist is unregistered, so the manager no longer names the member PlayList by the
    // time the members are destroyed.
    ~PlayListViewTest() override
    {
        View.reset();
        Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    }

    void Count(TEntityHolder*) { ++Notified; }

    // Adds files named Title0 to Title{Count - 1}, whose rows show those names without folder or
    // extension. Notified is zeroed afterwards, so a check counts only the notifications its own
    // actions cause.
    void Fill(int Count)
    {
        for (int I = 0; I < Count; ++I)
            PlayList.AddFile("/media/Title" + std::to_string(I) + ".mp3");
        Notified = 0;
    }
    TPlayListGrid* Grid() const { return View->Grid(); }
    QImage Grab() const { return View->grab().toImage(); }
    // Gives a point 20 pixels in and 5 down inside the row's band, counted from the grid's top
    // row: with TopRow 0, row 3 gives y = 3 * RowHeight + 5. A row above the top row would give a
    // negative y; every caller here passes rows in sight.
    QPoint RowPoint(int Row) const { return QPoint(20, (Row - Grid()->TopRow()) * RowHeight + 5); }
    // Drains the entity manager's queue until it yields an empty string and returns the links in
    // the order popped. Calling it just to empty the queue discards anything queued earlier.
    std::vector<std::string> Queue()
    {
        std::vector<std::string> Links;
        for (std::string Link = Entities.PopFromQueue(); !Link.empty(); Link = Entities.PopFromQueue())
            Links.push_back(Link);
        return Links;
    }

    TEntityManager Entities;
    TAdvancedINIFile Settings;
    // Members are built in declaration order, so Settings exists before the integrator that takes
    // it, and every argument of PlayList is declared above PlayList.
    TWINtegrator Integrator{Settings};
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
    TXMLTree Tree;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TSkinPlayList> View;
    int Notified = 0;
};

TEST(PlayListRowText, NumberIsPaddedToTheDigitsOfTheCount)
{
    // The number takes as many digits as the count, zero padded, after one space and before ". ".
    // Row 6 of 10 shows as 7 in two digits, " 07. T", and row 0 of 999 shows as " 001. T". A count
    // of 0 pads like a count of 1.
    struct TCase {
        int Row, Count;
        const char* Expected;
    } Cases[] = {
        {0, 0, " 1. T"},       {0, 1, " 1. T"},        {8, 9, " 9. T"},         {0, 10, " 01. T"},
        {6, 10, " 07. T"},     {9, 10, " 10. T"},      {98, 99, " 99. T"},      {0, 100, " 001. T"},
        {99, 100, " 100. T"},  {0, 999, " 001. T"},    {0, 1000, " 0001. T"},   {99999, 100000, " 100000. T"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TPlayListGrid::RowText(Case.Row, Case.Count, "T"), Case.Expected)
            << "row " << Case.Row << " of " << Case.Count;
}

TEST_F(PlayListViewTest, RowsShowTheirNumberAndTitle)
{
    struct TCase {
        int Count;
        const char* Seventh;
        const char* Last;
    } Cases[] = {
        {9, " 7. Title6", " 9. Title8"},
        {10, " 07. Title6", " 10. Title9"},
        {100, " 007. Title6", " 100. Title99"},
    };
    // Each case clears the list first, so numbering and padding start over. The seventh entry is
    // row 6, titled Title6, and asking for row Count, one past the last, gives an empty text.
    for (const TCase& Case : Cases) {
        PlayList.Clear();
        Fill(Case.Count);
        EXPECT_EQ(Grid()->RowCount(), Case.Count);
        EXPECT_EQ(Grid()->CellText(6), Case.Seventh);
        EXPECT_EQ(Grid()->CellText(Case.Count - 1), Case.Last);
        EXPECT_EQ(Grid()->CellText(Case.Count), "");
    }
}

TEST_F(PlayListViewTest, GridShowsOnlyWhileTheListHasEntries)
{
    // With no entries the grid is hidden and unlinked. The first entry shows it, links it to the
    // playlist and entity manager and sizes it to the whole control; clearing hides and unlinks it
    // again.
    EXPECT_TRUE(Grid()->isHidden());
    EXPECT_EQ(Grid()->PlayList, nullptr);
    // The hidden grid lets the control's own colour show.
    EXPECT_EQ(PixelAt(Grab(), 150, 75), Background);

    PlayList.AddFile("/media/One.avi");
    EXPECT_FALSE(Grid()->isHidden());
    EXPECT_EQ(Grid()->RowCount(), 1);
    EXPECT_EQ(Grid()->PlayList, &PlayList);
    EXPECT_EQ(Grid()->EntityManager, &Entities);
    EXPECT_EQ(Grid()->geometry(), View->rect());

    PlayList.Clear();
    EXPECT_TRUE(Grid()->isHidden());
    EXPECT_EQ(Grid()->PlayList, nullptr);
}

TEST_F(PlayListViewTest, SelectedRowIsBlueAndCurrentTextWhite)
{
    Fill(5);
    PlayList.Selected = 1;
    PlayList.Current = 2;
    // The fields are assigned directly, and Changed is called before the grab so the view reflects
    // them.
    PlayList.Changed();
    QImage Image = Grab();

    // Probes at x 250 lie right of any row text, so they see only the bar or the background; text
    // colours are counted left of x 200 instead. Row 5 does not exist and must show no text at
    // all.
    struct TProbe {
        int X, Y;
        QRgb Expected;
    } Probes[] = {
        {250, 0 * RowHeight + 7, Background},
        {250, 1 * RowHeight + 7, Blue},
        // Each row starts one line higher than its cell: the selected row
        // covers the last line of the row above, the next row its own.
        {250, 1 * RowHeight - 1, Blue},
        {250, 2 * RowHeight - 1, Background},
        {250, 2 * RowHeight + 7, Background},
        {250, 5 * RowHeight + 7, Background},  // below the last row
    };
    for (const TProbe& Probe : Probes)
        EXPECT_EQ(PixelAt(Image, Probe.X, Probe.Y), Probe.Expected) << Probe.X << "," << Probe.Y;

    struct TBand {
        int Row;
        bool CyanText, WhiteText;
    } Bands[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, false}, {5, false, false}};
    for (const TBand& Band : Bands) {
        EXPECT_EQ(CountColor(Image, Band.Row, Cyan, 200) > 0, Band.CyanText) << "row " << Band.Row;
        EXPECT_EQ(CountColor(Image, Band.Row, White, 200) > 0, Band.WhiteText) << "row " << Band.Row;
    }

    // Both at once: white on blue.
    PlayList.Selected = 2;
    PlayList.Changed();
    Image = Grab();
    EXPECT_EQ(PixelAt(Image, 250, 2 * RowHeight + 7), Blue);
    EXPECT_EQ(PixelAt(Image, 250, 1 * RowHeight + 7), Background);
    EXPECT_GT(CountColor(Image, 2, White, 200), 0);
    EXPECT_EQ(CountColor(Image, 2, Cyan, 200), 0);
}

// Reloads the existing control from a skin with its own colours and an 8-pixel padding. It then
// fills 40 rows, more than 150 pixels can hold, so a scroll bar is needed. None of the default
// cyan may appear anywhere afterwards.
TEST_F(PlayListViewTest, TheSkinGivesTheColoursPaddingAndScrollBar)
{
    // A skin that says what its list looks like.
    TXMLTree Skinned;
    TMemoryStream Stream(R"(<PlayList Pos="0,0" Size="300,150" Link="PlayList" BGColor="#203040" FGColor="#C0C4CC")"
                         R"( CurrentColor="#5B8CFF" SelectColor="#2A3550" Padding="8"/>)");
    Skinned.LoadFromStream(&Stream);
    View->LoadFromXML(*Skinned.Root());
    Fill(40);
    // Entry 3's title is replaced after Fill with 200 characters, so row 3's text must be cut to
    // fit beside the bar.
    PlayList.Entries[3].Title = std::string(200, 'W');  // far wider than the list
    PlayList.Selected = 1;
    PlayList.Current = 2;
    PlayList.Changed();
    QCoreApplication::processEvents();  // the scroll bar comes with the rows
    const QImage Image = Grab();
    EXPECT_EQ(PixelAt(Image, 150, 1 * RowHeight + 7), 0x2A3550u);  // the selection bar
    EXPECT_GT(CountColor(Image, 0, 0xC0C4CC, 200), 0);              // row text
    EXPECT_GT(CountColor(Image, 2, 0x5B8CFF, 200), 0);              // the entry being played
    EXPECT_EQ(CountColor(Image, 0, Cyan, 300), 0);
    // Nothing is drawn in the padding left of the text.
    for (int Row : {0, 2, 3})
        for (int X = 0; X < 8; ++X)
            for (int Y = Row * RowHeight; Y < Row * RowHeight + RowHeight - 1; ++Y)
                EXPECT_EQ(PixelAt(Image, X, Y), Background) << X << "," << Y;
    // The long name ends in "..." before the scroll bar: its last pixels of
    // text stop short of the bar, and the bar wears the list's colours.
    QScrollBar* Bar = Grid()->verticalScrollBar();
    ASSERT_TRUE(Bar->isVisible());
    // The bar's left edge in the control's coordinates, the same ones the grab's pixels use.
    const int BarLeft = Bar->mapTo(View.get(), QPoint(0, 0)).x();
    EXPECT_EQ(CountColor(Image, 3, 0xC0C4CC, BarLeft) > 0, true);
    // LastInk ends as the rightmost column left of the bar that holds row 3's text colour. Keeping
    // it below BarLeft - 1 leaves at least one empty column before the bar.
    int LastInk = 0;
    for (int X = 0; X < BarLeft; ++X)
        for (int Y = 3 * RowHeight; Y < 4 * RowHeight - 1; ++Y)
            if (PixelAt(Image, X, Y) == 0xC0C4CC)
                LastInk = X;
    EXPECT_LT(LastInk, BarLeft - 1);
    EXPECT_EQ(PixelAt(Image, BarLeft + 1, 140), Background);  // the groove: the list's background
}

TEST_F(PlayListViewTest, ClickSelectsTheRowUnderTheMouse)
{
    Fill(5);
    // A single click selects and notifies but queues nothing, unlike a double click. The next left
    // click lands at 7 * RowHeight, below row 4, which is the last of five.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(3));
    EXPECT_EQ(PlayList.Selected, 3);
    EXPECT_GE(Notified, 1);
    EXPECT_EQ(Grid()->Row(), 3);
    EXPECT_EQ(PixelAt(Grab(), 250, 3 * RowHeight + 7), Blue);
    EXPECT_TRUE(Queue().empty());

    // Below the last row and with the right button nothing is selected.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 7 * RowHeight));
    QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, RowPoint(1));
    EXPECT_EQ(PlayList.Selected, 3);

    // Clicking the focus row again still selects it, after the list moved
    // the selection elsewhere.
    PlayList.Selected = 0;
    PlayList.Changed();
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(3));
    EXPECT_EQ(PlayList.Selected, 3);

    // Dragging with the button down carries the selection along.
    QTest::mousePress(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(1));
    // Moving onto row 4 with the button held selects it. After the release, moving over row 0
    // changes nothing.
    QTest::mouseMove(Grid()->viewport(), RowPoint(4));
    EXPECT_EQ(PlayList.Selected, 4);
    QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(4));
    QTest::mouseMove(Grid()->viewport(), RowPoint(0));
    EXPECT_EQ(PlayList.Selected, 4);
}

TEST_F(PlayListViewTest, DoubleClickLoadsTheRow)
{
    Fill(5);
    // What the toolkit delivers for a double click: a click, then the
    // second press as a double click.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(2));
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(2));
    // The double click sets both Selected and Current to the row and queues the load command
    // exactly once. The row then shows white text on the blue bar.
    EXPECT_EQ(PlayList.Selected, 2);
    EXPECT_EQ(PlayList.Current, 2);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
    const QImage Image = Grab();
    EXPECT_GT(CountColor(Image, 2, White, 200), 0);
    EXPECT_EQ(PixelAt(Image, 250, 2 * RowHeight + 7), Blue);
}

TEST_F(PlayListViewTest, KeysMoveTheSelectionAndScrollItIntoSight)
{
    Fill(100);
    // Visible is the number of whole rows that fit in 150 pixels.
    const int Visible = Grid()->VisibleRowCount();
    ASSERT_EQ(Visible, 150 / RowHeight);
    // The grid gets focus and row 0 is clicked, so the steps start from a known selection.
    Grid()->setFocus();
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(0));

    struct TStep {
        Qt::Key Key;
        int Selected, TopRow;
    } Steps[] = {
        {Qt::Key_Down, 1, 0},
        {Qt::Key_End, 99, 100 - Visible},
        {Qt::Key_PageUp, 99 - Visible, 99 - Visible},
        {Qt::Key_Up, 98 - Visible, 98 - Visible},
        {Qt::Key_Home, 0, 0},
        {Qt::Key_Up, 0, 0},
        {Qt::Key_PageDown, Visible, 1},
    };
    for (const TStep& Step : Steps) {
        QTest::keyClick(Grid(), Step.Key);
        EXPECT_EQ(PlayList.Selected, Step.Selected) << "key " << Step.Key;
        EXPECT_EQ(Grid()->TopRow(), Step.TopRow) << "key " << Step.Key;
    }
    // The selected row is painted where it shows.
    QTest::keyClick(Grid(), Qt::Key_End);
    EXPECT_EQ(PixelAt(Grab(), 250, (Visible - 1) * RowHeight + 7), Blue);
    EXPECT_EQ(Grid()->CellRect(99).top(), (Visible - 1) * RowHeight);
}

TEST_F(PlayListViewTest, RemovingTheSelectedEntryKeepsItsRowHighlighted)
{
    Fill(5);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, RowPoint(2));
    // The command removes the selected entry. The selection stays at index 2, which now holds
    // Title3, numbered in one digit because four rows remain, and the bar stays on row 2.
    Entities.Execute("PlayList.Remove(Selected)");
    EXPECT_EQ(Grid()->RowCount(), 4);
    EXPECT_EQ(PlayList.Selected, 2);
    EXPECT_EQ(Grid()->CellText(2), " 3. Title3");
    EXPECT_EQ(PixelAt(Grab(), 250, 2 * RowHeight + 7), Blue);
}

TEST_F(PlayListViewTest, ShrinkingTheListKeepsTheGridInRange)
{
    Fill(100);
    QTest::keyClick(Grid(), Qt::Key_End);
    ASSERT_EQ(Grid()->Row(), 99);
    // Entries are deleted one at a time from the end, each a separate change, starting from focus
    // row 99 scrolled to the bottom. The grid must clamp its focus row to 2 and its top row to 0
    // and drop the scroll bar, and a selection left past the end paints no row.
    while (PlayList.Count() > 3)
        PlayList.Delete(PlayList.Count() - 1);
    EXPECT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Grid()->Row(), 2);
    EXPECT_EQ(Grid()->TopRow(), 0);
    EXPECT_FALSE(Grid()->verticalScrollBar()->isVisible());
    // The selection beyond the end highlights nothing.
    const QImage Image = Grab();
    for (int Row = 0; Row < 3; ++Row)
        EXPECT_EQ(PixelAt(Image, 250, Row * RowHeight + 7), Background);
}

TEST_F(PlayListViewTest, DetachedListIsForgotten)
{
    Fill(3);
    ASSERT_FALSE(Grid()->isHidden());
    // Unregistering the playlist disables the control and hides and unlinks the grid. An entity of
    // another type under the same name does not bring the list back. The last SetEntity removes
    // Other before that local goes out of scope.
    Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    EXPECT_FALSE(View->isEnabled());
    EXPECT_TRUE(Grid()->isHidden());
    EXPECT_EQ(Grid()->PlayList, nullptr);
    EXPECT_EQ(PixelAt(Grab(), 150, 75), Background);

    // Another kind of entity under the name shows no list either.
    TBaseEntity Other(0, 0, 1);
    Entities.SetEntity(TPlayList::EntityName, &Other);
    EXPECT_TRUE(Grid()->isHidden());
    Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
}

class PlayListDropTest : public PlayListViewTest {
protected:
    // Builds a temporary tree of empty files: two loose files, a folder with a video and a text
    // file, and a folder holding VIDEO_TS/VIDEO_TS.IFO beside an Extras folder with a video. Only
    // the names and places of the files matter.
    PlayListDropTest()
    {
        std::filesystem::create_directories(Folder.File("Album"));
        std::filesystem::create_directories(Folder.File("Dvd/VIDEO_TS"));
        std::filesystem::create_directories(Folder.File("Dvd/Extras"));
        for (const char* Name : {"b.mp3", "a.avi", "Album/x.avi", "Album/notes.txt", "Dvd/VIDEO_TS/VIDEO_TS.IFO",
                                 "Dvd/Extras/e.avi"})
            WriteText(Folder.File(Name), "");
    }

    // A drag entering over the grid (the control while the grid is hidden)
    // and dropped there, as the toolkit delivers it: the control, the first
    // parent accepting drops, gets the enter and then the drop. False when
    // the drag was refused.
    bool Drag(const QMimeData* Data)
    {
        // While the grid is hidden the control itself takes the events; otherwise the grid's
        // viewport does.
        QWidget* Target = Grid()->isHidden() ? static_cast<QWidget*>(View.get()) : Grid()->viewport();
        const QPoint Pos(20, 5);
        QDragEnterEvent Enter(Pos, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &Enter);
        // The drop is sent only if the enter was accepted, as the toolkit does, so a refused enter
        // returns false with nothing dropped.
        if (!Enter.isAccepted())
            return false;
        QDropEvent Drop(QPointF(Pos), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &Drop);
        return Drop.isAccepted();
    }
    // The caller owns the mime data and keeps it alive through both events, which only point at
    // it.
    static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& List)
    {
        auto Data = std::make_unique<QMimeData>();
        Data->setUrls(List);
        return Data;
    }
    QUrl Local(const std::string& Name) const { return QUrl::fromLocalFile(QString::fromStdString(Folder.File(Name))); }

    TTempFolder Folder;
};

TEST_F(PlayListDropTest, DroppedFilesAreAppendedInDropOrder)
{
    PlayList.AddFile("/media/First.mp3");
    const auto Data = Urls({Local("b.mp3"), Local("Album"), QUrl("http://example.com/s.mp3"), Local("a.avi"),
                            Local("Dvd")});
    EXPECT_TRUE(Drag(Data.get()));

    std::vector<std::string> Names;
    for (const TEntry& Entry : PlayList.Entries)
        Names.push_back(Entry.FileName);
    // The remote URL is skipped. Album adds only its video, not notes.txt, and Dvd adds only its
    // IFO file, nothing from Extras. The order follows the drop list, and the entry already there
    // stays first.
    const std::vector<std::string> Expected = {"/media/First.mp3", Folder.File("b.mp3"), Folder.File("Album/x.avi"),
                                               Folder.File("a.avi"), Folder.File("Dvd/VIDEO_TS/VIDEO_TS.IFO")};
    EXPECT_EQ(Names, Expected);
    // Nothing cleared, nothing started.
    EXPECT_EQ(PlayList.Current, -1);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Grid()->RowCount(), 5);
    // A disc shows by the name of its folder.
    EXPECT_EQ(Grid()->CellText(4), " 5. Dvd");
}

TEST_F(PlayListDropTest, DropOnAnEmptyListShowsIt)
{
    // Here the hidden control takes the drag. The drop must show the grid with the file, titled by
    // its name without extension.
    ASSERT_TRUE(Grid()->isHidden());
    const auto Data = Urls({Local("a.avi")});
    EXPECT_TRUE(Drag(Data.get()));
    EXPECT_FALSE(Grid()->isHidden());
    EXPECT_EQ(Grid()->CellText(0), " 1. a");
}

TEST_F(PlayListDropTest, DragsWithoutLocalFilesAreRefused)
{
    // The control accepts drops in general, yet an empty URL list, a list holding only a remote
    // URL, and plain text are all refused, and nothing is added.
    EXPECT_TRUE(View->acceptDrops());
    for (const QList<QUrl>& List : {QList<QUrl>{}, QList<QUrl>{QUrl("http://example.com/a.mp3")}}) {
        const auto Data = Urls(List);
        EXPECT_FALSE(Drag(Data.get()));
    }
    auto Text = std::make_unique<QMimeData>();
    Text->setText("/not/a/url.mp3");
    EXPECT_FALSE(Drag(Text.get()));
    EXPECT_EQ(PlayList.Count(), 0);
}

// Counts the rows a paint asks for.
class TCountingGrid : public TPlayListGrid {
public:
    // Holds the row index of every DrawCell call; as a set, it counts a row painted twice only
    // once.
    std::set<int> Painted;

protected:
    void DrawCell(QPainter& Canvas, int Row, const QRect& Rect) override
    {
        Painted.insert(Row);
        // Draws the row as usual after recording it, so the grab is the grid's normal paint.
        TPlayListGrid::DrawCell(Canvas, Row, Rect);
    }
};

TEST_F(PlayListViewTest, OnlyRowsInSightArePainted)
{
    TEntry Entry;
    // A standalone 200 by 150 grid over 100000 entries, linked only through its PlayList pointer
    // and row count. For each top row, one grab may paint rows only from Top - 1 to Top + 150 /
    // RowHeight, and at most 12 of them, however long the list.
    for (int I = 0; I < 100000; ++I) {
        Entry.Title = "Title" + std::to_string(I);
        PlayList.Append(Entry);
    }
    TCountingGrid Counting;
    Counting.resize(200, 150);
    Counting.PlayList = &PlayList;
    Counting.SetRowCount(PlayList.Count());
    Counting.show();

    // Top 99990 leaves only ten rows from there to the end, and the ASSERT shows the grid keeps
    // that top row rather than pulling it up.
    for (int Top : {0, 5000, 99990}) {
        Counting.SetTopRow(Top);
        ASSERT_EQ(Counting.TopRow(), Top);
        Counting.Painted.clear();
        (void)Counting.grab();
        ASSERT_FALSE(Counting.Painted.empty());
        EXPECT_GE(*Counting.Painted.begin(), std::max(Top - 1, 0)) << "top " << Top;
        EXPECT_LE(*Counting.Painted.rbegin(), Top + 150 / RowHeight) << "top " << Top;
        EXPECT_LE(Counting.Painted.size(), 12u);
    }
}

}  // namespace

// The application object lives on main's stack: the toolkit's own statics
// (the input devices the mouse and key events create) must outlive it.
int main(int Argc, char** Argv)
{
    // Sets the offscreen platform only when none is given in the environment, so a run can still
    // choose another. The application is built before any fixture creates a widget.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}

namespace {

TEST(PlayListQuickSearch, FindsTheNextTitleHoldingTheText)
{
    // FindTitle searches the titles for the text, ignoring letter case, starting at From itself
    // and wrapping past the end. "moon" from 1 skips "Red Sky" and finds "Moonlight" at 2; from 3
    // it wraps round to 0. From -1 and From 99 both find entry 0, while empty text or an empty
    // list gives -1.
    const std::vector<TEntry> Entries = {
        {"/m/1.mp3", "Blue Moon", {}}, {"/m/2.mp3", "Red Sky", {}}, {"/m/3.mp3", "Moonlight", {}},
        {"/m/4.mp3", "Луна и звёзды", {}},
    };
    struct TCase {
        const char* Text;
        int From;
        int Expected;
    };
    const TCase Cases[] = {
        {"moon", 0, 0},   {"moon", 1, 2},   {"moon", 3, 0} /* wraps */, {"MOON", -1, 0} /* none selected */,
        {"sky", 0, 1},    {"light", 2, 2},  {"ЛУНА", 0, 3} /* any letter case, not only ASCII */,
        {"x", 0, -1},     {"", 0, -1},      {"moon", 99, 0},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(FindTitle(Entries, Case.Text, Case.From), Case.Expected) << Case.Text << " from " << Case.From;
    EXPECT_EQ(FindTitle({}, "moon", 0), -1);
}

TEST_F(PlayListViewTest, QuickSearchSelectsAsYouTypeEnterPlaysEscCloses)
{
    // The titles come from the file names: Intro, Blue Moon, Red Sky, Moonlight.
    for (const char* Name : {"/m/Intro.mp3", "/m/Blue Moon.mp3", "/m/Red Sky.mp3", "/m/Moonlight.mp3"})
        PlayList.AddFile(Name);
    PlayList.Selected = 0;
    View->StartQuickSearch();
    QLineEdit* Field = View->QuickSearchField();
    ASSERT_NE(Field, nullptr);
    EXPECT_TRUE(Field->isVisible());

    // From selection 0, "moo" moves to Blue Moon at 1. "moonl" is no longer in entry 1, so the
    // search moves on to 3.
    QTest::keyClicks(Field, "moo");
    EXPECT_EQ(PlayList.Selected, 1);
    QTest::keyClicks(Field, "nl");  // "moonl": the selected entry no longer holds it
    EXPECT_EQ(PlayList.Selected, 3);
    EXPECT_EQ(Grid()->Row(), 3) << "the grid's focus row follows";
    // selectAll makes the next key replace the text. "o" is still in Moonlight, so the selection
    // stays. Down looks past it, wraps and finds "o" in Intro at 0, and "ozz" matches nothing.
    Field->selectAll();
    QTest::keyClicks(Field, "o");
    EXPECT_EQ(PlayList.Selected, 3) << "the selected entry still holds the text";
    QTest::keyClick(Field, Qt::Key_Down);
    EXPECT_EQ(PlayList.Selected, 0) << "Down: the next one, round the end";
    QTest::keyClicks(Field, "zz");
    EXPECT_EQ(PlayList.Selected, 0) << "nothing found: the selection stays";

    Field->clear();
    QTest::keyClicks(Field, "sky");
    EXPECT_EQ(PlayList.Selected, 2);
    // Drains the queue, so only what Return queues is checked.
    Queue();
    QTest::keyClick(Field, Qt::Key_Return);
    EXPECT_FALSE(Field->isVisible());
    EXPECT_EQ(PlayList.Current, 2);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});

    View->StartQuickSearch();
    EXPECT_TRUE(Field->text().isEmpty()) << "each search starts empty";
    // Typing "intro" moves the selection to 0. Esc leaves it there but plays nothing, so Current
    // stays 2.
    QTest::keyClicks(Field, "intro");
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_FALSE(Field->isVisible());
    EXPECT_EQ(PlayList.Selected, 0);
    EXPECT_EQ(PlayList.Current, 2) << "Esc plays nothing";
}

}  // namespace
