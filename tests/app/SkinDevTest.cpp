/*
 * Tests the skin development session: the debounce that turns change notices into one due time,
 * the snapshot and diff of a skin folder, the filter that skips editors' scratch files, the switch
 * that names the folder, a live folder watcher driven by the Qt event loop, and applying skins to
 * a running application. The pure pieces are checked with fixed times and snapshots. The watcher
 * and session tests write real files in temporary folders and spin the event loop until the
 * expected reload or output arrives. A skin that fails to apply must leave the last good one, and
 * its main window's place, untouched.
 */
#include "SkinDev.h"
#include "SkinWnd.h"
#include "TestApp.h"
#include "UIManager.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// A burst is due at the earlier of two times: its last notice plus the quiet time, or its first
// notice plus the longest wait. With 120 and 350, notices at 1000, 1030 and 1090 give min(1210,
// 1350) = 1210. Notices up to 1340 give min(1460, 1350) = 1350. A repeat at the same time changes
// nothing. Due(t) holds from DueAt onward.
TEST(ChangeDebounce, ABurstSettlesAfterItsQuietOrItsLongestWait)
{
    struct TCase {
        const char* What;
        std::vector<int64_t> Events;
        int64_t Due;
    };
    // Quiet 120, longest 350.
    const TCase Cases[] = {
        {"one notice", {1000}, 1120},
        {"a burst: quiet after the last", {1000, 1030, 1090}, 1210},
        {"a folder that keeps changing is still applied", {1000, 1100, 1200, 1300, 1340}, 1350},
        {"two notices at once", {1000, 1000}, 1120},
    };
    for (const TCase& Case : Cases) {
        TChangeDebounce Debounce(120, 350);
        EXPECT_FALSE(Debounce.Pending()) << Case.What;
        for (int64_t Time : Case.Events)
            Debounce.Changed(Time);
        EXPECT_EQ(Debounce.DueAt(), Case.Due) << Case.What;
        EXPECT_FALSE(Debounce.Due(Case.Due - 1)) << Case.What;
        EXPECT_TRUE(Debounce.Due(Case.Due)) << Case.What;
        // Done clears the burst, so Pending is false and the next notice opens a new one.
        Debounce.Done();
        EXPECT_FALSE(Debounce.Pending()) << Case.What;
        // A new burst counts from its own first notice.
        Debounce.Changed(5000);
        EXPECT_EQ(Debounce.DueAt(), 5120) << Case.What;
    }
}

// A snapshot maps each relative path to a pair; the cases show the first element as the size and
// the second as the time. ChangedFiles names every path whose pair differs, plus every path added
// or removed, in sorted order, so c.bmp comes before img/b.bmp. Equal snapshots give an empty
// list.
TEST(SkinDevReload, OnlyRealChangesReload)
{
    const TFolderSnapshot Before{{"interface.xml", {100, 1}}, {"a.bmp", {50, 1}}, {"img/b.bmp", {60, 1}}};
    struct TCase {
        const char* What;
        TFolderSnapshot After;
        std::vector<std::string> Changed;
    };
    const TCase Cases[] = {
        {"nothing changed (a file touched back, scratch gone)", Before, {}},
        {"saved: new time", {{"interface.xml", {100, 2}}, {"a.bmp", {50, 1}}, {"img/b.bmp", {60, 1}}}, {"interface.xml"}},
        {"same time, new size", {{"interface.xml", {100, 1}}, {"a.bmp", {51, 1}}, {"img/b.bmp", {60, 1}}}, {"a.bmp"}},
        {"removed and added", {{"interface.xml", {100, 1}}, {"a.bmp", {50, 1}}, {"c.bmp", {1, 1}}}, {"c.bmp", "img/b.bmp"}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ChangedFiles(Before, Case.After), Case.Changed) << Case.What;
}

// Scratch names here include swap, backup, lock and partial-download names, the bare name 4913, a
// .TMP suffix in capitals, and any dot-file. Names that only resemble them, such as swp.bmp or a
// numbered picture like 12345.bmp, are skin files.
TEST(SkinDevReload, EditorsScratchFilesAreNoSkinFiles)
{
    for (const char* Name : {".interface.xml.swp", "interface.xml~", "4913", ".#interface.xml", "#interface.xml#",
                             "chrome.bmp.part", "x.TMP", ".hidden"})
        EXPECT_TRUE(IsEditorScratch(Name)) << Name;
    for (const char* Name : {"interface.xml", "chrome.bmp", "1.png", "swp.bmp", "12345.bmp"})
        EXPECT_FALSE(IsEditorScratch(Name)) << Name;
}

// Writes three skin files at depths 0, 1 and 3 plus two scratch files. The snapshot keeps paths
// relative, with forward slashes and in sorted order, and drops the scratch files. Depth 1 keeps
// interface.xml and img/a.bmp but not the file three folders down, and Files 1 stops after one
// entry.
TEST(SkinDevReload, SnapshotSkipsScratchAndIsBounded)
{
    QTemporaryDir Dir;
    const std::string Root = Dir.path().toStdString();
    fs::create_directories(Root + "/img/deep/deeper");
    for (const char* Name : {"interface.xml", "img/a.bmp", "img/deep/deeper/b.bmp", ".interface.xml.swp", "4913"})
        std::ofstream(Root + "/" + Name) << "x";
    const TFolderSnapshot All = SnapshotFolder(Root);
    std::vector<std::string> Names;
    for (const auto& [Path, Stamp] : All)
        Names.push_back(Path);
    EXPECT_EQ(Names, (std::vector<std::string>{"img/a.bmp", "img/deep/deeper/b.bmp", "interface.xml"}));
    EXPECT_EQ(SnapshotFolder(Root, {.Depth = 1, .Files = 100}).size(), 2u);
    EXPECT_EQ(SnapshotFolder(Root, {.Depth = 4, .Files = 1}).size(), 1u);
}

// TakeSkinDevArgs removes --skin-dev and the folder after it, then resolves that folder against
// the working folder given and normalises it. So skin/ becomes /work/skin and /abs/x/../skin
// becomes /abs/skin. When the switch is taken, --new is appended to the remaining files. The
// switch without a folder is an error that leaves no folder and no files.
TEST(SkinDevArgs, TheSwitchAndItsFolderLeaveTheFiles)
{
    struct TCase {
        std::vector<std::string> Args;
        std::optional<std::string> Folder;
        std::vector<std::string> Rest;
        bool Error;
    };
    const TCase Cases[] = {
        {{"a.mp3"}, std::nullopt, {"a.mp3"}, false},
        {{"--skin-dev", "skin/", "a.mp3"}, "/work/skin", {"a.mp3", "--new"}, false},
        {{"a.mp3", "--skin-dev", "/abs/x/../skin"}, "/abs/skin", {"a.mp3", "--new"}, false},
        {{"--skin-dev"}, std::nullopt, {}, true},
        // After "--" every argument is a file.
        {{"--", "--skin-dev", "x"}, std::nullopt, {"--", "--skin-dev", "x"}, false},
    };
    for (const TCase& Case : Cases) {
        const TSkinDevArgs Got = TakeSkinDevArgs(Case.Args, "/work");
        EXPECT_EQ(Got.Folder, Case.Folder) << Case.Args.size();
        EXPECT_EQ(Got.Rest, Case.Rest) << Case.Args.size();
        EXPECT_EQ(!Got.Error.empty(), Case.Error) << Case.Args.size();
    }
}

namespace {

// Runs the event loop until Done or Ms have passed.
bool SpinUntil(const std::function<bool()>& Done, int Ms)
{
    // The clock bounds the wait, and each pass handles pending events for at most 10 ms. Done is
    // asked once more at the end, so a condition met on the last pass still counts.
    QElapsedTimer Clock;
    Clock.start();
    while (!Done() && Clock.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

void SaveByRename(const std::string& Path, const std::string& Text)
{
    // Saves the way an editor might: the text goes to a hidden .name.new beside the target, which
    // is then renamed over it, so the watched file is replaced by another file. The scratch name
    // starts with a dot, which IsEditorScratch treats as scratch, so it adds no change of its own.
    const std::string Scratch = fs::path(Path).parent_path() / ("." + fs::path(Path).filename().string() + ".new");
    std::ofstream(Scratch) << Text;
    fs::rename(Scratch, Path);
}

}  // namespace

// A burst of saves gives one reload; an editor's save by rename, which
// leaves the watcher without the file, is seen again and again.
TEST(SkinFolderWatcher, OneReloadPerBurstAndSavesByRenameKeepBeingSeen)
{
    // EnsureToolkit creates the Qt application that the event-loop spinning below needs.
    EnsureToolkit();
    QTemporaryDir Dir;
    const std::string Root = Dir.path().toStdString();
    std::ofstream(Root + "/interface.xml") << "<SKIN/>";
    std::ofstream(Root + "/a.bmp") << "1";
    // Quiet 100 ms, longest 300 ms.
    TSkinFolderWatcher Watcher(Root, TChangeDebounce(100, 300));
    std::vector<std::vector<std::string>> Reloads;
    Watcher.OnChanged = [&](const std::vector<std::string>& Changed) { Reloads.push_back(Changed); };

    // Three rounds saving both files about 20 ms apart form one burst, well under the longest
    // wait.
    for (int I = 0; I < 3; ++I) {
        SaveByRename(Root + "/interface.xml", "<SKIN a=\"" + std::to_string(I) + "\"/>");
        std::ofstream(Root + "/a.bmp") << "22" << I;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(SpinUntil([&] { return !Reloads.empty(); }, 3000));
    // Nothing more comes of that burst.
    SpinUntil([] { return false; }, 400);
    ASSERT_EQ(Reloads.size(), 1u);
    // Each name comes once, sorted, though each file changed three times.
    EXPECT_EQ(Reloads[0], (std::vector<std::string>{"a.bmp", "interface.xml"}));

    // A save in place after a save by rename changes no folder entry: only
    // a watch on the new file sees it.
    for (int Save = 0; Save < 4; ++Save) {
        const size_t Before = Reloads.size();
        // Every text differs from the last by its number. The in-place save also appends a
        // comment, so its size differs from that of the file saved before it.
        const std::string Text = "<SKIN b=\"" + std::to_string(Save) + "\" longer=\"yes\"/>";
        if (Save % 2 == 0)
            SaveByRename(Root + "/interface.xml", Text);
        else
            std::ofstream(Root + "/interface.xml") << Text << "<!-- in place -->";
        ASSERT_TRUE(SpinUntil([&] { return Reloads.size() > Before; }, 3000)) << "save " << Save;
        // Each save reloads interface.xml alone.
        EXPECT_EQ(Reloads.back(), std::vector<std::string>{"interface.xml"});
    }

    // A scratch file come and gone reloads nothing.
    const size_t Before = Reloads.size();
    std::ofstream(Root + "/4913") << "";
    fs::remove(Root + "/4913");
    // Waiting 500 ms, past the longest wait of 300, gives any reload time to show.
    SpinUntil([] { return false; }, 500);
    EXPECT_EQ(Reloads.size(), Before);
}

namespace {

class SkinDevApp : public TAppTest {};

// Creates the folder if needed, writes interface.xml over any earlier one, and returns the folder.
std::string WriteSkin(const std::string& Folder, const std::string& Xml)
{
    fs::create_directories(Folder);
    std::ofstream(Folder + "/interface.xml") << Xml;
    return Folder;
}

const char* GoodSkin = R"(<SKIN>
  <WINDOW id="Main" Size="200,100" BGColor="#102030">
    <BUTTON id="Quit" Pos="5,5" Size="20,20" Link="Application.Exit"/>
  </WINDOW>
</SKIN>
)";

}  // namespace

// The session on the real application: a good skin is applied, a broken
// one is reported with its line and leaves the good one in place.
TEST_F(SkinDevApp, BrokenSkinKeepsTheLastGoodOne)
{
    TTestApp App(SettingsFile);
    Start(App);
    // this-> is required: the local Folder declared on this line hides the fixture's Folder member
    // inside its own initializer.
    const std::string Folder = WriteSkin(this->Folder.File("dev"), GoodSkin);
    std::ostringstream Out;
    // Dev writes its reports to Out, which the test reads back.
    TSkinDev Dev(App, Folder, Out);

    TSkinDevResult First = Dev.Apply();
    EXPECT_TRUE(First.Applied);
    App.UI->ShowWindowById("Main");
    ASSERT_NE(App.UI->GetWindow("Main"), nullptr);
    // Moved from its first place, so the later check shows the position is kept.
    App.UI->GetWindow("Main")->Form->move(40, 30);
    EXPECT_NE(Out.str().find("skin-dev: applied " + Folder), std::string::npos) << Out.str();

    // Line 3 opens a BUTTON that is never closed.
    std::string Broken = GoodSkin;
    // The first "/>" in this skin ends the BUTTON tag, since WINDOW's opening tag ends in a plain
    // ">"; the button is left open.
    Broken.replace(Broken.find("/>"), 2, ">");
    WriteSkin(Folder, Broken);
    // Cleared so the searches below see only this Apply's output.
    Out.str("");
    // The changed names passed in are echoed in the report.
    const TSkinDevResult Second = Dev.Apply({"interface.xml"});
    EXPECT_FALSE(Second.Applied);
    EXPECT_NE(Out.str().find("NOT applied"), std::string::npos) << Out.str();
    EXPECT_NE(Out.str().find("not well formed: line "), std::string::npos) << Out.str();
    EXPECT_NE(Out.str().find("[changed: interface.xml]"), std::string::npos) << Out.str();
    // The good skin's window is still there, where it stood.
    ASSERT_NE(App.UI->GetWindow("Main"), nullptr);
    EXPECT_EQ(App.UI->CurrentSkin->HasWindow("Main"), true);

    // A picture that cannot be read keeps it too.
    std::string WithImage = GoodSkin;
    // An IMAGE inserted before the window refers to half.bmp, written next with a few bytes that
    // are no readable picture.
    WithImage.replace(WithImage.find("<WINDOW"), 0, "<IMAGE id=\"I\" file=\"half.bmp\"/>\n  ");
    WriteSkin(Folder, WithImage);
    std::ofstream(Folder + "/half.bmp") << "BM\x10";
    EXPECT_FALSE(Dev.Apply().Applied);

    // Fixed: applied again, Main shown where it stood.
    WriteSkin(Folder, GoodSkin);
    // Taken while the good skin from before is still in place.
    const std::optional<QRect> Before = App.UI->MainGeometry();
    EXPECT_TRUE(Dev.Apply().Applied);
    ASSERT_TRUE(App.UI->MainGeometry());
    EXPECT_EQ(App.UI->MainGeometry()->topLeft(), Before->topLeft());
    EXPECT_TRUE(App.UI->GetWindow("Main")->Form->isVisible());

    Stop(App);
}
