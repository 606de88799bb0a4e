// The commands the key map and menus use beside the application's own:
// the next skin, the old command names, the windows of "Window.Show", and
// the playlist's save, bookmarks and quick search, on the real application
// object (Qt offscreen).
#include "AppCommands.h"
#include "MultiLog.h"
#include "PList.h"
#include "PListFormats.h"
#include "PListView.h"
#include "SkinSelector.h"
#include "SkinWnd.h"
#include "TestApp.h"
#include "UIManager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <QTableWidget>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A save dialog that answers with a path and a filter, and counts its questions.
class TSaveDialogs : public TPlayListDialogs {
public:
    // Only SaveFile matters to these tests; the other dialogs answer with empty results.
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
    // Reads its answer through the pointers Start sets, so both must be set before any save
    // command runs. FilterIndex is overwritten with the fixture's SaveIndex, whatever the
    // application passed in, and Filter is kept for checks.
    std::string SaveFile(const std::string&, const std::string& Filter, const std::string&, int& FilterIndex) override
    {
        ++Asked;
        LastFilter = Filter;
        FilterIndex = *Index;
        return *Answer;
    }
    // Both point at the fixture's SaveAnswer and SaveIndex, so a test changes what the next save
    // dialog answers by assigning those fields.
    std::string* Answer = nullptr;
    int* Index = nullptr;
    int Asked = 0;
    std::string LastFilter;
};

class AppCommands : public TAppTest {
protected:
    // The maker captures this, so every dialog the application makes reads the fixture's current
    // SaveAnswer and SaveIndex. The fixture therefore has to outlive the application.
    void Start(TTestApp& App)
    {
        App.DialogsMaker = [this] {
            auto Dialogs = std::make_unique<TSaveDialogs>();
            Dialogs->Answer = &SaveAnswer;
            Dialogs->Index = &SaveIndex;
            return Dialogs;
        };
        TAppTest::Start(App);
    }
    // A stand-in for a playing file's seek entity, recording its runs.
    void FakePlayer(TTestApp& App, int64_t Position)
    {
        // Times run at 10'000'000 units a second (905'000'000 is 1:30.5), so the third argument is
        // 100 seconds. The entity is owned by the fixture and only lent to the entity manager.
        Seek = std::make_unique<TBaseEntity>(0, Position, 100 * 10'000'000LL, TEntityEvent(this, &AppCommands::Sought));
        App.Entities->SetEntity("Player.Seek", Seek.get());
    }
    // Records the seek entity's value each time its event runs; the cast holds for the TBaseEntity
    // that FakePlayer installs.
    void Sought(TEntityHolder* Sender) { Seeks.push_back(dynamic_cast<TBaseEntity*>(Sender->Entity)->Value); }

    std::string SaveAnswer;
    int SaveIndex = 1;
    std::unique_ptr<TBaseEntity> Seek;
    std::vector<int64_t> Seeks;
};

}  // namespace

TEST(NextSkin, FollowsTheSelectorsOrderAndWrapsThroughTheBuiltInSkin)
{
    const std::vector<std::string> Skins = {"alpha", "beta.zip", "gamma"};
    // Plain byte order: "" steps to the first skin, and the last steps to "", the built-in skin. A
    // name no longer listed steps to the first one sorting after it ("b" to "beta.zip", "zzz" to
    // ""). "Alpha" steps to "alpha" because capitals sort first.
    const std::pair<const char*, const char*> Cases[] = {
        {"", "alpha"},        {"alpha", "beta.zip"}, {"beta.zip", "gamma"}, {"gamma", ""},
        {"b", "beta.zip"} /* gone: the next in sort order */, {"zzz", ""}, {"Alpha", "alpha"} /* "A" sorts first */,
    };
    for (const auto& [Current, Next] : Cases)
        EXPECT_EQ(NextSkinName(Skins, Current), Next) << Current;
    // With no skins the built-in skin is the only step, from any current name.
    EXPECT_EQ(NextSkinName({}, ""), "");
    EXPECT_EQ(NextSkinName({}, "old"), "");
}

TEST_F(AppCommands, NextSkinStepsThroughTheSkinsFolderPassingOverBrokenSkins)
{
    const std::string Skins = Folder.File("Skins");
    for (const char* Name : {"alpha", "beta"}) {
        fs::create_directories(Skins + "/" + Name);
        WriteText(Skins + "/" + Name + "/interface.xml",
                  "<SKIN><WINDOW id=\"Main\" size=\"200,100\" BGColor=\"#102030\"/></SKIN>");
    }
    // Sorted, "broken" falls between "beta" and the wrap, so the cycle has to pass over it to
    // reach the built-in skin.
    fs::create_directories(Skins + "/broken");  // no description
    TTestApp App(SettingsFile);
    Start(App);
    std::vector<std::string> Seen;
    for (int I = 0; I < 4; ++I) {
        App.Entities->Execute("Application.NextSkin");
        Seen.push_back(App.Settings->ReadString("Application.Skin"));
        ASSERT_NE(App.UI->GetWindow("Main"), nullptr);
        EXPECT_TRUE(App.UI->GetWindow("Main")->Form->isVisible());
    }
    // Four steps: alpha, beta, then broken is refused and the built-in skin ("") is taken instead,
    // then alpha again. Main must be rebuilt and visible after each step.
    EXPECT_EQ(Seen, (std::vector<std::string>{"alpha", "beta", "", "alpha"}));
    EXPECT_EQ(App.Alerts.size(), 1u) << "the broken skin is refused once, with its reason";
    EXPECT_EQ(App.UI->GetWindow("Main")->Form->size(), QSize(200, 100)) << "alpha's own Main";
    Stop(App);
}

TEST_F(AppCommands, OldNamesRunTheCommandsTheyStandFor)
{
    TTestApp App(SettingsFile);
    Start(App);
    // The lower-case "application.stayontop" shows that old names are found whatever their case.
    const std::pair<const char*, const char*> Cases[] = {
        {"Application.OpenPausePlay", "Application.OpenPlayPause"},
        {"Application.Minimize", "GUI.Minimize"},
        {"application.stayontop", "GUI.StayOnTop"},
    };
    for (const auto& [Alias, Target] : Cases) {
        // The target's entity is lent to a counter for the moment.
        int Runs = 0;
        struct TCount {
            int* Runs;
            void Run(TEntityHolder*) { ++*Runs; }
        } Count{&Runs};
        TEntity* Real = App.Entities->GetHolder(Target)->Entity;
        ASSERT_NE(Real, nullptr) << Target;
        TBaseEntity Counter(0, 0, 0, TEntityEvent(&Count, &TCount::Run));
        App.Entities->SetEntity(Target, &Counter);
        App.Entities->Execute(Alias);
        // The real entity goes back before any check, so the application keeps its own command and
        // the local Counter is never left registered once it goes out of scope.
        App.Entities->SetEntity(Target, Real);
        EXPECT_EQ(Runs, 1) << Alias;
    }
    // And for real: the stay-on-top state follows its old name.
    App.Entities->Execute("Application.StayOnTop");
    // Starting from fresh settings, one run of the old name leaves the new command's value at 1.
    EXPECT_EQ(App.Entities->GetValue("GUI.StayOnTop"), 1);
    Stop(App);
}

TEST_F(AppCommands, WindowShowOpensTheWindowsItNames)
{
    TTestApp App(SettingsFile);
    Start(App);
    // Main is shown first because the playlist check below looks its panel up in Main.
    App.UI->ShowWindowById("Main");
    App.Entities->Execute("Window.Show(Info)");
    ASSERT_NE(App.UI->GetWindow("Info"), nullptr);
    EXPECT_TRUE(App.UI->GetWindow("Info")->Form->isVisible());

    // One name can open several windows: MediaSettings opens both the audio and the video
    // properties.
    App.Entities->Execute("Window.Show(MediaSettings)");
    for (const char* Id : {"AudioProps", "VideoProps"}) {
        ASSERT_NE(App.UI->GetWindow(Id), nullptr) << Id;
        EXPECT_TRUE(App.UI->GetWindow(Id)->Form->isVisible()) << Id;
    }

    // The playlist panel of the built-in skin's Main goes and comes back.
    TVodaControl* Panel = App.UI->GetWindow("Main")->FindControl("PLPanel");
    ASSERT_NE(Panel, nullptr);
    // The panel's starting state is read rather than assumed, so the check holds whichever way the
    // skin starts it; each run turns it over.
    const bool Shown = Panel->IsShown();
    App.Entities->Execute("Window.Show(PlayList)");
    EXPECT_EQ(Panel->IsShown(), !Shown);
    App.Entities->Execute("Window.Show(PlayList)");
    EXPECT_EQ(Panel->IsShown(), Shown);

    // The graph's elements: nothing plays, so the window says so.
    App.Entities->Execute("Window.Show(DSFilters)");
    // The graph window is no skin window, so it is reached through the commands object, not the UI
    // manager.
    QDialog* Graph = App.Commands->GraphWindow();
    ASSERT_NE(Graph, nullptr);
    EXPECT_TRUE(Graph->isVisible());
    auto* Table = Graph->findChild<QTableWidget*>("Elements");
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->rowCount(), 0);
    App.Entities->Execute("Window.Show(Nothing)");  // an unknown window: nothing
    Stop(App);
}

TEST_F(AppCommands, SaveAsWritesTheChosenFormatAndAddsItsExtension)
{
    TTestApp App(SettingsFile);
    Start(App);
    App.PlayList->Clear();
    App.PlayList->Append({"/m/a.avi", "Song A", {{"mark", 50'000'000}}});
    App.PlayList->Append({"/m/b.mp3", "Song B", {}});

    struct TCase {
        std::string Answer;
        int Filter;
        std::string Written;  // empty: nothing is written
    };
    // The filter index picks the format, 1 giving ".m3u" and 3 ".rzk" here. An answer with its own
    // extension keeps it, one without gets the filter's, and an empty answer writes nothing.
    const TCase Cases[] = {
        {Folder.File("one"), 3, Folder.File("one.rzk")},      // no extension: the filter's
        {Folder.File("two.pls"), 1, Folder.File("two.pls")},  // the extension given wins
        {Folder.File("three"), 1, Folder.File("three.m3u")},
        {"", 1, ""},                                          // cancelled
    };
    for (const TCase& Case : Cases) {
        SaveAnswer = Case.Answer;
        SaveIndex = Case.Filter;
        App.Entities->Execute("Playlist.SaveAs");
        if (!Case.Written.empty())
            EXPECT_TRUE(fs::exists(Case.Written)) << Case.Written;
    }
    EXPECT_TRUE(App.Alerts.empty());
    // The bookmark of 50'000'000 units is written as 00:00:05.000 after its entry's name, and
    // every line ends in CRLF.
    EXPECT_EQ(ReadText(Folder.File("one.rzk")), "/m/a.avi\r\n>N Song A\r\n>B 00:00:05.000 mark\r\n/m/b.mp3\r\n>N Song B\r\n");
    // The folder of the saved lists is remembered with a trailing slash.
    EXPECT_EQ(App.Settings->ReadString("PlayList.ListDir"), Folder.Path + "/");

    // A place that cannot be written: the person is told, nothing is lost.
    fs::create_directory(Folder.File("taken.m3u"));
    // A directory already holds the name, so the write fails; SaveIndex is still 1 from the last
    // case.
    SaveAnswer = Folder.File("taken.m3u");
    App.Entities->Execute("Playlist.SaveAs");
    ASSERT_EQ(App.Alerts.size(), 1u);
    EXPECT_NE(App.Alerts[0].find("could not be saved"), std::string::npos) << App.Alerts[0];
    Stop(App);
}

TEST_F(AppCommands, BookmarksAreSetChosenAndSurviveARestart)
{
    {
        TTestApp App(SettingsFile);
        Start(App);
        App.PlayList->Clear();
        App.PlayList->AddFile("/m/a.avi");
        App.PlayList->AddFile("/m/b.avi");
        // Without a file playing there is nothing to mark.
        App.Entities->Execute("Playlist.SetBookmark");
        // No seek entity is registered yet, so the command leaves the entries without marks.
        EXPECT_TRUE(App.PlayList->Entries[0].Bookmarks.empty());

        // Entry 1 is made current so the mark must land on it and not on entry 0.
        App.PlayList->Current = 1;
        FakePlayer(App, 905'000'000);  // 1:30.5
        App.Entities->Execute("Playlist.SetBookmark");
        // A second mark at the same time is not added: two runs at 1:30.5 give one mark.
        App.Entities->Execute("Playlist.SetBookmark");  // the same place once
        App.Entities->SetValue("Player.Seek", 200'000'000);
        App.Entities->Execute("Playlist.SetBookmark");
        const TBookmarks& Marks = App.PlayList->Entries[1].Bookmarks;
        // Marks keep the order they were set in, not time order: 1:30.5 comes before 0:20.
        ASSERT_EQ(Marks.size(), 2u);
        EXPECT_EQ(Marks[0].Time, 905'000'000);
        // The name drops the fraction: 1:30.5 becomes "0:01:30".
        EXPECT_EQ(Marks[0].Name, "0:01:30");
        EXPECT_TRUE(App.PlayList->Entries[0].Bookmarks.empty());

        // The menu lists them; choosing one seeks there as the seek slider does.
        App.Entities->Execute("Playlist.Bookmarks");
        QMenu* Menu = App.Commands->BookmarksMenu();
        ASSERT_NE(Menu, nullptr);
        ASSERT_EQ(Menu->actions().size(), 2);
        // Each item shows the mark's name, a tab, then its time; this mark was named by its time,
        // so both read 0:00:20.
        EXPECT_EQ(Menu->actions().at(1)->text().toStdString(), "0:00:20\t0:00:20");
        Menu->actions().at(0)->trigger();
        // SetValue above moved the seek value without running its event, since Seeks holds only
        // the value from the chosen item.
        EXPECT_EQ(Seeks, std::vector<int64_t>{905'000'000});
        EXPECT_EQ(App.Entities->GetValue("Player.Seek"), 905'000'000);
        // The fixture's entity is taken back from the entity manager before stopping, since the
        // fixture owns it and frees it later.
        App.Entities->SetEntity("Player.Seek", static_cast<TEntity*>(nullptr));
        Stop(App);
    }
    // The next run finds them on the same entry.
    TTestApp App(SettingsFile);
    Start(App);
    // A second application on the same settings file restores the list and both marks, in their
    // order.
    ASSERT_EQ(App.PlayList->Count(), 2);
    ASSERT_EQ(App.PlayList->Entries[1].Bookmarks.size(), 2u);
    EXPECT_EQ(App.PlayList->Entries[1].Bookmarks[0].Time, 905'000'000);
    EXPECT_EQ(App.PlayList->Entries[1].Bookmarks[1].Time, 200'000'000);
    Stop(App);
}

TEST_F(AppCommands, QuickSearchOpensTheFieldOverThePlaylist)
{
    TTestApp App(SettingsFile);
    Start(App);
    App.PlayList->Clear();
    for (const char* Name : {"/m/Intro.mp3", "/m/Blue Moon.mp3"})
        App.PlayList->AddFile(Name);
    App.UI->ShowWindowById("Main");
    // The playlist view is found by its type among Main's children; the loop keeps the first
    // match.
    TSkinPlayList* View = nullptr;
    for (QWidget* Child : App.UI->GetWindow("Main")->findChildren<QWidget*>())
        if (!View)
            View = dynamic_cast<TSkinPlayList*>(Child);
    ASSERT_NE(View, nullptr);
    App.Entities->Execute("Playlist.QuickSearch");
    EXPECT_TRUE(View->isVisible()) << "the list comes into sight to be searched";
    QLineEdit* Field = View->QuickSearchField();
    ASSERT_NE(Field, nullptr);
    EXPECT_TRUE(Field->isVisible());
    // Typed keys stay in the field: "M" is no Mute here.
    const int64_t Mute = App.Entities->GetValue("Audio.Mute");
    // The keys go straight to the field, which must keep them from the key map, so the Mute value
    // read before stays as it was.
    QTest::keyClicks(Field, "Moon");
    EXPECT_EQ(App.Entities->GetValue("Audio.Mute"), Mute);
    // "Moon" matches only "Blue Moon", the second entry, so the selection moves to index 1.
    EXPECT_EQ(App.PlayList->Selected, 1);
    Stop(App);
}

TEST(SkinSelectorPlace, CentredOnTheMainWindowAndWhollyOnItsScreen)
{
    const QRect Left(0, 0, 1280, 770), Right(1280, 0, 1920, 1050);
    const QSize Size(280, 320);
    struct TCase {
        const char* What;
        QRect WorkArea;
        QPoint Centre;
        QPoint Place;
    };
    // The place is the centre minus half the size, e.g. 640 - 140 = 500 and 400 - 160 = 240, then
    // pushed inside the work area. So x = 60 - 140 = -80 becomes 0, and y = 760 - 160 = 600
    // becomes 770 - 320 - 30 = 420, with the last argument's 30 kept below for the frame.
    const TCase Cases[] = {
        {"over the main window", Left, {640, 400}, {500, 240}},
        {"on the second screen", Right, {2240, 525}, {2100, 365}},
        {"a main window near the left edge", Left, {60, 400}, {0, 240}},
        {"near the bottom, room kept for the frame", Left, {640, 760}, {500, 420}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SkinSelectorPlace(C.WorkArea, Size, C.Centre, 30), C.Place) << C.What;
}
