// The report's save dialog on Qt's offscreen platform: the template choices,
// the folder kept in the settings, the extension added to a bare name, the
// file written and handed on to be opened (an alert when it cannot be), a
// cancelled dialog doing nothing, and the progress window of a slow report.
#include "PListReportUI.h"

#include "PListFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

namespace {

// Describes nothing: the tests never start GStreamer.
class TNoDetector : public TMediaDetector {
public:
    // Returning false for every file still gives b.mp3 its MPEG1.Audio format and a.avi Unknown in
    // the reports below.
    bool Detect(const std::string&, TDetectedStreams&) override { return false; }
};

// Runs Answer on the save dialog once it is shown.
void WhenDialogShows(std::function<void(QFileDialog&)> Answer)
{
    // The dialog runs its own modal loop inside Run, so the answer has to come from a timer that
    // fires within that loop; it polls every 10 ms until the dialog is active.
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    // Answer is copied into the lambda, so it outlives the caller's frame.
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
        if (auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopping first keeps a later timeout from answering the dialog a second time while
            // Answer runs.
            Poll->stop();
            // The timer cannot be deleted directly inside its own timeout handler, so deletion is
            // left to the event loop.
            Poll->deleteLater();
            Answer(*Dialog);
        }
    });
    Poll->start();
}

// Each test has a template folder with one file, "Mine" (mask *.txt); an empty out folder that the
// settings name as the report folder; and a playlist of the missing a.avi followed by a readable
// b.mp3.
class ReportDialog : public PlayListTest {
protected:
    ReportDialog()
    {
        std::filesystem::create_directory(Folder.File("Report"));
        WriteText(Folder.File("Report/Mine.txt"), "*.txt\r\n%EntryStart%%No% %FileName% %FileFormat%\n%EntryEnd%");
        std::filesystem::create_directory(Folder.File("out"));
        // The length is given as 4 because the literal contains a NUL byte, and a plain const
        // char* would end there.
        WriteText(Folder.File("b.mp3"), std::string("\xFF\xFB\x90\x00", 4) + std::string(400, '\0'));
        Fill({"/nowhere/a.avi"});
        PlayList.AddFile(Folder.File("b.mp3"));
        Reporter.SetMediaDetector(&Detector);
        Reporter.TemplateFolder = Folder.File("Report/");
        // Records every path handed on to be opened and answers with CanOpen, so a test can make
        // the open fail.
        Reporter.OpenResult = [this](const std::string& Path) {
            Opened.push_back(Path);
            return CanOpen;
        };
        Reporter.Alert = [this](const std::string& Text) { Alerts.push_back(Text); };
        Settings.WriteString("Playlist.ReportDir", Folder.File("out"));
    }

    TTempFolder Folder;
    TNoDetector Detector;
    // The translator returns every key unchanged.
    TPlayListReporter Reporter{Settings, [](std::string_view Key) { return std::string(Key); }};
    std::vector<std::string> Opened;
    bool CanOpen = true;
    std::vector<std::string> Alerts;
};

}  // namespace

// Filter 1 is "Mine", and the bare name "list" gets its .txt extension. The dialog's filters list
// their patterns separated by spaces, while ReportFilters joins them with semicolons.
TEST_F(ReportDialog, ChosenTemplateIsWrittenAndOpened)
{
    QStringList Filters;
    QString Directory, Title;
    WhenDialogShows([&](QFileDialog& Dialog) {
        Filters = Dialog.nameFilters();
        Directory = Dialog.directory().absolutePath();
        Title = Dialog.windowTitle();
        Dialog.selectNameFilter(Filters.value(1));
        Dialog.selectFile(QString::fromStdString(Folder.File("out/list")));
        // QFileDialog declares accept as protected, so the call goes through QDialog's public
        // virtual accept, which still runs the file dialog's own accept.
        static_cast<QDialog&>(Dialog).accept();
    });
    Reporter.Run(PlayList);

    EXPECT_EQ(Title, "Save report...");
    EXPECT_EQ(Directory.toStdString(), Folder.File("out"));
    EXPECT_EQ(Filters, (QStringList{"Brief HTML (*.htm *.html)", "Mine (*.txt)"}));
    // The name typed gets the template's extension.
    EXPECT_EQ(ReadText(Folder.File("out/list.txt")), "1 a.avi Unknown\n2 b.mp3 MPEG1.Audio\n");
    EXPECT_FALSE(std::filesystem::exists(Folder.File("out/list")));
    EXPECT_EQ(Opened, std::vector<std::string>{Folder.File("out/list.txt")});
    EXPECT_TRUE(Alerts.empty());
    EXPECT_EQ(Settings.ReadString("Playlist.ReportDir"), Folder.File("out"));
}

// No filter is selected, so the first one, the built-in template, is used; the chosen file's
// folder becomes the new report folder setting.
TEST_F(ReportDialog, BuiltInTemplateAndAnotherFolder)
{
    std::filesystem::create_directory(Folder.File("elsewhere"));
    WhenDialogShows([&](QFileDialog& Dialog) {
        Dialog.selectFile(QString::fromStdString(Folder.File("elsewhere/report.htm")));
        static_cast<QDialog&>(Dialog).accept();
    });
    Reporter.Run(PlayList);

    const std::string Html = ReadText(Folder.File("elsewhere/report.htm"));
    EXPECT_NE(Html.find("<TR bgcolor=\"#EEFFFF\"><TD bgcolor=\"#CCCCCC\">1</TD><TD>a.avi</TD>"), std::string::npos);
    EXPECT_NE(Html.find("<TR bgcolor=\"#FFFFEE\"><TD bgcolor=\"#CCCCCC\">2</TD><TD>b.mp3</TD>"), std::string::npos);
    EXPECT_EQ(Settings.ReadString("Playlist.ReportDir"), Folder.File("elsewhere"));
    EXPECT_EQ(Opened.size(), 1u);
}

// With CanOpen false the open fails and exactly one alert is raised, and it names the report's
// path.
TEST_F(ReportDialog, BareNameGetsTheBuiltInExtensionAndAFailedOpenIsTold)
{
    CanOpen = false;
    WhenDialogShows([&](QFileDialog& Dialog) {
        Dialog.selectFile(QString::fromStdString(Folder.File("out/report")));
        static_cast<QDialog&>(Dialog).accept();
    });
    Reporter.Run(PlayList);
    const std::string Path = Folder.File("out/report.htm");
    EXPECT_NE(ReadText(Path).find("<TITLE>Valmora playlist report</TITLE>"), std::string::npos);
    EXPECT_EQ(Opened, std::vector<std::string>{Path});
    ASSERT_EQ(Alerts.size(), 1u);
    EXPECT_NE(Alerts[0].find(Path), std::string::npos);
}

// Rejecting the dialog writes nothing, opens nothing and keeps the folder setting.
TEST_F(ReportDialog, CancelledDialogWritesNothing)
{
    WhenDialogShows([](QFileDialog& Dialog) { Dialog.reject(); });
    Reporter.Run(PlayList);
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("out")));
    EXPECT_EQ(Settings.ReadString("Playlist.ReportDir"), Folder.File("out"));
}

// Holds every detector call until released, so that an entry takes as long
// as the test wants.
class TGateDetector : public TMediaDetector {
public:
    // Every call blocks until Open; after Open, this call and all later ones return at once.
    bool Detect(const std::string&, TDetectedStreams&) override
    {
        std::unique_lock<std::mutex> Lock(FLock);
        ++FCalls;
        FChanged.wait(Lock, [this] { return FOpen; });
        return false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FOpen = true;
        FChanged.notify_all();
    }
    int Calls()
    {
        std::lock_guard<std::mutex> Lock(FLock);
        return FCalls;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCalls = 0;
    bool FOpen = false;
};

// While an entry is stuck in the detector the window still runs: the
// progress window comes up, counts the entries and its Cancel button works.
TEST_F(ReportDialog, ProgressWindowCountsAndCancelsWhileAnEntryIsSlow)
{
    // Four more entries make six. The watch timer waits for the progress window while the first
    // entry is held in Detect, reads its label, clicks its buttons to cancel and only then opens
    // the gate, so the cancel is recorded before entry 1 ends and no second entry starts.
    TGateDetector Gate;
    Reporter.SetMediaDetector(&Gate);
    for (int I = 0; I < 4; ++I)
        PlayList.AddFile("/nowhere/more" + std::to_string(I) + ".mkv");
    const std::string Path = Folder.File("out/slow.htm");
    WriteText(Path, "previous");
    WhenDialogShows([&](QFileDialog& Dialog) {
        Dialog.selectFile(QString::fromStdString(Path));
        static_cast<QDialog&>(Dialog).accept();
    });
    QString Label;
    int Tries = 0;
    QTimer Watch;
    Watch.setInterval(20);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto* Progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Waiting for the first call as well as the window makes sure the label is read while
        // counting is in progress, which is why it reads 0 done.
        if (Progress && Progress->isVisible() && Gate.Calls() == 1) {
            Watch.stop();
            Label = Progress->labelText();
            for (QPushButton* Button : Progress->findChildren<QPushButton*>())
                Button->click();
            Gate.Open();
        } else if (++Tries > 500) {  // ten seconds: give up rather than hang
            Watch.stop();
            Gate.Open();
        }
    });
    Watch.start();
    Reporter.Run(PlayList);

    EXPECT_EQ(Label.toStdString(), "Gathering media information: 0 of 6 entries");
    EXPECT_EQ(Gate.Calls(), 1);
    EXPECT_EQ(ReadText(Path), "previous");
    EXPECT_TRUE(Opened.empty());
}

// The application object lives on main's stack, as the toolkit wants.
int main(int Argc, char** Argv)
{
    // An offscreen platform is used unless one is already set, so the tests need no display; it
    // must be set before QApplication is created, which is when the platform is picked.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
