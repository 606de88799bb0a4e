// The playlist view over a list of 100 000 entries: the time of one frame
// while scrolling through it row by row, page by page, and of a whole
// repaint. Goal: well under 5 ms a frame. Runs on Qt's offscreen platform
// unless a display (or QT_QPA_PLATFORM) is given.
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "PListView.h"
#include "Settings.h"
#include "SkinRes.h"
#include "Streams.h"
#include "XMLTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int EntryCount = 100000;

class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

// A shown playlist control 300 x 600 pixels (40 rows in sight) linked to a
// list of 100 000 entries with titles of a usual length.
struct TSetup {
    TSetup()
    {
        Integrator.ResetLists();
        TEntry Entry;
        for (int I = 0; I < EntryCount; ++I) {
            Entry.FileName = "/home/user/Music/Artist " + std::to_string(I / 1000) + "/Track " + std::to_string(I) + ".mp3";
            Entry.Title = "Artist " + std::to_string(I / 1000) + " - A Song With A Longer Title " + std::to_string(I);
            PlayList.Append(Entry);
        }
        PlayList.Current = 17;
        PlayList.Selected = 23;
        Entities.SetEntity(TPlayList::EntityName, &PlayList);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        View = std::make_unique<TSkinPlayList>();
        View->Resources = Resources.get();
        TMemoryStream Stream(R"(<PlayList Pos="0,0" Size="300,600" Link="PlayList" BGColor="#000000"/>)");
        Tree.LoadFromStream(&Stream);
        View->LoadFromXML(*Tree.Root());
        View->SkinLoaded();
        View->show();
        // A window the server has not shown yet would not paint at all.
        QElapsedTimer Waited;
        Waited.start();
        while (!(View->windowHandle() && View->windowHandle()->isExposed()) && Waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
    }
    ~TSetup()
    {
        View.reset();
        Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    }

    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator{Settings};
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
    TXMLTree Tree;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TSkinPlayList> View;
};

// One frame: the scroll bar moves by Step rows (wrapping at the end) and
// the event loop paints what the move exposed and shows it.
void ScrollThrough(benchmark::State& State, TSetup& Setup, int Step)
{
    TPlayListGrid* Grid = Setup.View->Grid();
    QScrollBar* Bar = Grid->verticalScrollBar();
    int Top = 0;
    for (auto _ : State) {
        Top += Step;
        if (Top > Bar->maximum())
            Top = 0;
        Bar->setValue(Top);
        QApplication::processEvents();
    }
    State.counters["rows_in_sight"] = Grid->VisibleRowCount();
}

// Every row in sight painted again (a selection change, a page jump).
void RepaintAll(benchmark::State& State, TSetup& Setup)
{
    TPlayListGrid* Grid = Setup.View->Grid();
    Grid->SetTopRow(EntryCount / 2);
    for (auto _ : State)
        Grid->viewport()->repaint();
}

}  // namespace

// The application object and the view live on main's stack, so that they
// are gone before the toolkit's own statics.
int main(int Argc, char** Argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    TSetup Setup;
    const int Page = Setup.View->Grid()->VisibleRowCount();
    benchmark::RegisterBenchmark("BM_ScrollByRow", [&](benchmark::State& S) { ScrollThrough(S, Setup, 1); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ScrollByPage", [&](benchmark::State& S) { ScrollThrough(S, Setup, Page); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RepaintAll", [&](benchmark::State& S) { RepaintAll(S, Setup); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
