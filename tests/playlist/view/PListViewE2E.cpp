// The playlist view on a real X server (xvfb-run): a window with a few
// hundred entries, one selected and one playing, scrolled to the middle.
// The screen is read back and the highlight checked where the window shows
// it; the picture is saved to the path given as the first argument.
// Without an X display the test is skipped (77). "--hold SECONDS" keeps
// the window up for a look or a screenshot.
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "PListView.h"
#include "Settings.h"
#include "SkinRes.h"
#include "Streams.h"
#include "XMLTree.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Answers every file or folder request with nothing, so the playlist never waits on a chooser.
class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

// Prints the reason and returns 1, which main passes on as its exit code.
int Fail(const char* What)
{
    std::fprintf(stderr, "FAIL: %s\n", What);
    return 1;
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no X display: skipped\n");
        return 77;
    }
    QApplication App(Argc, Argv);
    // A DISPLAY variable is not enough, because the platform can be chosen another way, and
    // reading the screen back needs the X platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "not on X (%s): skipped\n", qPrintable(QGuiApplication::platformName()));
        return 77;
    }
    // The first argument is the output picture unless it is --hold, so "shot.png --hold 5" both
    // saves the picture and holds the window five seconds; a --hold with no number after it is
    // ignored.
    const char* Output = Argc > 1 && std::strcmp(Argv[1], "--hold") != 0 ? Argv[1] : nullptr;
    int Hold = 0;
    for (int I = 1; I + 1 < Argc; ++I)
        if (std::strcmp(Argv[I], "--hold") == 0)
            Hold = std::atoi(Argv[I + 1]);

    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator(Settings);
    Integrator.ResetLists();
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList(Entities, Settings, Integrator, Dialogs, Reader);
    Entities.SetEntity(TPlayList::EntityName, &PlayList);
    // Six names cycle over 300 entries, and every entry whose index is divisible by 3 is an .avi:
    // entry 1 is "Miles Davis - Track 1.avi" and entry 2 "Nina Simone - Track 2.mp3".
    const char* Artists[] = {"Miles Davis", "Nina Simone", "Björk", "Кино", "Aphex Twin", "Radiohead"};
    for (int I = 0; I < 300; ++I)
        PlayList.AddFile("/home/user/Music/" + std::string(Artists[I % 6]) + " - Track " + std::to_string(I + 1) +
                         (I % 3 ? ".mp3" : ".avi"));
    {
        // The view and its resources live in this block, so they are gone before the playlist
        // entity is cleared below.
        TSkinResManager Resources(&Entities);
        TXMLTree Tree;
        TMemoryStream Stream(R"(<PlayList Pos="0,0" Size="320,420" Link="PlayList" BGColor="#101828"/>)");
        Tree.LoadFromStream(&Stream);
        auto View = std::make_unique<TSkinPlayList>();
        View->Resources = &Resources;
        View->LoadFromXML(*Tree.Root());
        View->SkinLoaded();
        View->setWindowTitle("Playlist");
        View->move(40, 40);
        View->show();
        if (!QTest::qWaitForWindowExposed(View.get()))
            return Fail("window not shown");

        TPlayListGrid* Grid = View->Grid();
        // With row 140 at the top, rows 147 and 150 fall inside the 420-pixel window.
        Grid->SetTopRow(140);
        PlayList.Current = 147;
        PlayList.Selected = 150;
        PlayList.Changed();
        QTest::qWait(300);

        const QImage Screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (Output)
            Screen.save(Output);
        const QPoint Origin = View->mapToGlobal(QPoint(0, 0));
        const auto At = [&](int X, int Row) {
            // Maps a list row to a screen point 7 pixels into that row: row 150 with top row 140
            // lies 10 row heights below the window's top. The mask drops the alpha byte.
            const QPoint P = Origin + QPoint(X, (Row - Grid->TopRow()) * TPlayListGrid::DefaultRowHeight + 7);
            return Screen.pixel(P) & 0xffffff;
        };
        // The selected row must be pure blue, its neighbours must show the BGColor from the XML,
        // and somewhere in the first 200 pixels the current row must have white text.
        if (At(250, 150) != 0x0000ff)
            return Fail("selected row not blue on screen");
        if (At(250, 149) != 0x101828 || At(250, 151) != 0x101828)
            return Fail("rows around the selected one not in the control's colour");
        bool White = false;
        for (int X = 0; X < 200; ++X)
            White = White || At(X, 147) == 0xffffff;
        if (!White)
            return Fail("no white text on the current row");
        if (Hold > 0)
            QTest::qWait(Hold * 1000);
    }
    // Removes the playlist from the entity manager before the playlist object itself goes out of
    // scope.
    Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    std::printf("ok\n");
    return 0;
}
