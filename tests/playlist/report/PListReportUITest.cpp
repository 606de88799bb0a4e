// The report's save dialog on Qt's offscreen platform: the template choices,
// the folder kept in the settings, the file written and handed on to be
// opened, and a cancelled dialog doing nothing.
#include "PListReportUI.h"

#include "PListFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Describes nothing: the tests never start GStreamer.
class TNoDetector : public TMediaDetector {
public:
    bool Detect(const std::string&, TDetectedStreams&) override { return false; }
};

// Runs Answer on the save dialog once it is shown.
void WhenDialogShows(std::function<void(QFileDialog&)> Answer)
{
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
        if (auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            Poll->stop();
            Poll->deleteLater();
            Answer(*Dialog);
        }
    });
    Poll->start();
}

class ReportDialog : public PlayListTest {
protected:
    ReportDialog()
    {
        std::filesystem::create_directory(Folder.File("Report"));
        WriteText(Folder.File("Report/Mine.txt"), "*.txt\r\n%EntryStart%%No% %FileName% %FileFormat%\n%EntryEnd%");
        std::filesystem::create_directory(Folder.File("out"));
        WriteText(Folder.File("b.mp3"), std::string("\xFF\xFB\x90\x00", 4) + std::string(400, '\0'));
        Fill({"/nowhere/a.avi"});
        PlayList.AddFile(Folder.File("b.mp3"));
        Reporter.SetMediaDetector(&Detector);
        Reporter.TemplateFolder = Folder.File("Report/");
        Reporter.OpenResult = [this](const std::string& Path) { Opened.push_back(Path); };
        Settings.WriteString("Playlist.ReportDir", Folder.File("out"));
    }

    TTempFolder Folder;
    TNoDetector Detector;
    TPlayListReporter Reporter{Settings, [](std::string_view Key) { return std::string(Key); }};
    std::vector<std::string> Opened;
};

}  // namespace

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
        static_cast<QDialog&>(Dialog).accept();
    });
    Reporter.Run(PlayList);

    EXPECT_EQ(Title, "Save report...");
    EXPECT_EQ(Directory.toStdString(), Folder.File("out"));
    EXPECT_EQ(Filters, (QStringList{"Brief HTML (*.htm *.html)", "Mine (*.txt)"}));
    // No extension is added to the name typed.
    EXPECT_EQ(ReadText(Folder.File("out/list")), "1 a.avi Unknown\n2 b.mp3 MPEG1.Audio\n");
    EXPECT_EQ(Opened, std::vector<std::string>{Folder.File("out/list")});
    EXPECT_EQ(Settings.ReadString("Playlist.ReportDir"), Folder.File("out"));
}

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

TEST_F(ReportDialog, CancelledDialogWritesNothing)
{
    WhenDialogShows([](QFileDialog& Dialog) { Dialog.reject(); });
    Reporter.Run(PlayList);
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("out")));
    EXPECT_EQ(Settings.ReadString("Playlist.ReportDir"), Folder.File("out"));
}

// The application object lives on main's stack, as the toolkit wants.
int main(int Argc, char** Argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
