// The application manager's wiring: command-line switches and files, the
// language choice, the skin selector, help, volume and mute, preferences.
#include "Language.h"
#include "LinkCatalogue.h"
#include "MultiLog.h"
#include "PList.h"
#include "SkinWnd.h"
#include "TestApp.h"
#include "SkinSelector.h"
#include "UIManager.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QTextBrowser>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Adds PlayListFiles to the shared fixture for the tests that compare playlist contents.
class AppManager : public TAppTest {
protected:
    // Collects the playlist's file names in entry order, so comparisons check both contents and
    // order.
    std::vector<std::string> PlayListFiles(TTestApp& App)
    {
        std::vector<std::string> Files;
        for (const TEntry& Entry : App.PlayList->Entries)
            Files.push_back(Entry.FileName);
        return Files;
    }
};

}  // namespace

TEST(Switches, SlashAndGnuFormsInAnyCaseOthersAreFiles)
{
    struct TCase {
        const char* Param;
        bool Switch;
    };
    const TCase Cases[] = {
        {"/ADD", true},   {"/add", true},     {"--add", true},       {"/New", true},     {"--NEW", true},
        {"/MENU", true},  {"--menu", true},   {"/INFO", true},       {"--info", true},   {"/home/me/a.mp3", false},
        {"/", false},     {"/ADDX", false},   {"-add", false},       {"--x", false},     {"a.mp3", false},
        {"", false},      {"/add ", false},   {"/media/NEW", false},
    };
    // A switch is ADD, NEW, MENU or INFO after "/" or "--", in any case, with nothing else around
    // it. So "/ADDX", "/add " and "-add" fail, and paths such as "/home/me/a.mp3" or "/media/NEW"
    // stay files.
    for (const TCase& Case : Cases)
        EXPECT_EQ(IsSwitch(Case.Param), Case.Switch) << Case.Param;
}

TEST_F(AppManager, FirstWindowFollowsTheSwitches)
{
    struct TCase {
        std::vector<std::string> Params;
        const char* Shown;
        const char* NotShown;
    };
    // With no switch Main opens first. MENU beats INFO whichever comes first, and the slash and
    // GNU forms act alike.
    const TCase Cases[] = {
        {{}, "Main", "Menu"},
        {{"/MENU", "/INFO"}, "Menu", "Info"},  // both: the menu wins
        {{"--info", "--menu"}, "Menu", "Info"},
        {{"/info"}, "Info", "Menu"},
        {{"--menu"}, "Menu", "Info"},
    };
    for (const TCase& Case : Cases) {
        TTestApp App(SettingsFile, Case.Params);
        bool Probed = false;
        App.OnRegistered = [&](TTestApp& A) {
            // The check waits for the first tick, so the windows chosen by the switches have
            // already been shown.
            A.ProbeOnFirstTick([&](TTestApp& B) {
                Probed = true;
                TSkinWindow* Shown = B.UI->GetWindow(Case.Shown);
                EXPECT_TRUE(Shown && Shown->isVisible()) << Case.Shown;
                TSkinWindow* Other = B.UI->GetWindow(Case.NotShown);
                // A window the skin lacks counts as not shown.
                EXPECT_FALSE(Other && Other->isVisible()) << Case.NotShown;
                B.Entities->Execute("Application.Exit");
            });
        };
        App.Run();
        EXPECT_TRUE(Probed);
    }
}

TEST_F(AppManager, FilesReplaceAndStartOrWithAddAppendWithoutStarting)
{
    const std::string Old = Folder.File("old.mp3"), A = Folder.File("a b.mp3"), B = Folder.File("b.avi");
    for (const std::string& File : {Old, A, B})
        WriteText(File, "");
    // A valmora.m3u in the folder is the previous run's playlist, which Start loads.
    WriteText(Folder.File("valmora.m3u"), "#EXTM3U\r\n" + Old + "\r\n");

    TTestApp App(SettingsFile);
    Start(App);
    ASSERT_EQ(PlayListFiles(App), std::vector<std::string>{Old});  // the last run's list

    // Absolute paths begin with "/" and are files all the same; switches are never added.
    App.Params = {A, "/NEW", B};
    // Plain files replace the list, and one PlayList.Load(Next) is queued so playback starts;
    // "/NEW" between them is not added.
    App.ProcessCommandLine();
    EXPECT_EQ(PlayListFiles(App), (std::vector<std::string>{A, B}));
    ASSERT_EQ(App.Entities->QueueLength(), 1u);
    // Popping the command empties the queue, so the later length checks start at zero.
    EXPECT_EQ(App.Entities->PopFromQueue(), "PlayList.Load(Next)");

    App.Params = {"--add", Old};
    // With --add the file goes after A and B, and nothing is queued.
    App.ProcessCommandLine();
    EXPECT_EQ(PlayListFiles(App), (std::vector<std::string>{A, B, Old}));
    EXPECT_EQ(App.Entities->QueueLength(), 0u);

    // Switches alone leave the list and playback alone.
    App.Params = {"/MENU", "/ADD"};
    App.ProcessCommandLine();
    EXPECT_EQ(App.PlayList->Count(), 3);
    EXPECT_EQ(App.Entities->QueueLength(), 0u);
    Stop(App);
    // The list is kept for the next run.
    const std::string Saved = ReadText(Folder.File("valmora.m3u"));
    // The saved file keeps the list's order, with A before Old.
    EXPECT_LT(Saved.find(A), Saved.find(Old));
}

TEST_F(AppManager, LanguageEnglishRussianEmptyFileOrMissing)
{
    fs::create_directories(Folder.File("Langs"));
    WriteText(Folder.File("Langs/Pirate.txt"), "Config.Window.Tray=Hoist the tray flag\r\n");
    // This file sits one level above Langs and is reached only through the name "../Escaped".
    WriteText(Folder.File("Escaped.txt"), "Config.Window.Tray=Read from outside Langs\r\n");
    struct TCase {
        const char* Language;
        const char* Tray;
        const char* MultiInstance;
    };
    const char* EnTray = "Use tray icon";
    const char* EnMulti = "Allow multiple instances";
    const char* RuTray = "Использовать значок в трее";
    const char* RuMulti = "Разрешить несколько копий приложения";
    // Language names ignore case. A file in Langs overrides only the keys it has, and an unknown
    // or escaping name falls back to English.
    const TCase Cases[] = {
        {"English", EnTray, EnMulti},
        {"english", EnTray, EnMulti},
        {"Russian", RuTray, RuMulti},
        {"RUSSIAN", RuTray, RuMulti},
        {"", RuTray, RuMulti},  // an empty choice is the built-in Russian table
        {"Pirate", "Hoist the tray flag", EnMulti},  // keys the file lacks stay English
        {"Klingon", EnTray, EnMulti},  // no such file
        {"../Escaped", EnTray, EnMulti},  // only files inside "Langs/"
    };
    TTestApp App(SettingsFile);
    Start(App);
    for (const TCase& Case : Cases) {
        // Russian first, so that a choice that loads nothing must still bring English back.
        App.Settings->WriteString("Application.Language", "Russian");
        App.SetLanguage();
        App.Settings->WriteString("Application.Language", Case.Language);
        App.SetLanguage();
        // Both keys are checked, so a partial language file shows its own text for one key and
        // English for the other.
        EXPECT_EQ(App.Translate("Config.Window.Tray"), Case.Tray) << Case.Language;
        EXPECT_EQ(App.Translate("Config.Window.MultiInstance"), Case.MultiInstance) << Case.Language;
    }
    Stop(App);
}

TEST_F(AppManager, SkinSelectorListsFoldersAndZipsAfterTheBuiltInSkin)
{
    const std::string Skins = Folder.File("Skins");
    EXPECT_TRUE(TAppCore::SkinNames(Skins).empty());  // no folder at all
    for (const char* Dir : {"Zeta", "alpha", "Folder.zip.d"})
        fs::create_directories(Skins + "/" + Dir);
    // Files count only when they end in .zip in any case, so "zip", "readme.txt" and "e.zip.bak"
    // are left out; every folder counts, whatever its name.
    for (const char* File : {"b.zip", "C.ZIP", "d.Zip", "readme.txt", "zip", "e.zip.bak"})
        WriteText(Skins + "/" + File, "not a zip archive");
    // Folders and archives are mixed in one order that matches plain byte comparison, so uppercase
    // C.ZIP and Zeta come before lowercase alpha.
    const std::vector<std::string> Expected = {"C.ZIP", "Folder.zip.d", "Zeta", "alpha", "b.zip", "d.Zip"};
    EXPECT_EQ(TAppCore::SkinNames(Skins), Expected);

    TTestApp App(SettingsFile);
    // Settings are loaded before the UI and resources, so LoadResources sees the stored skin
    // choice.
    App.LoadSettings();
    App.Settings->WriteString("Application.Skin", "b.zip");
    App.CreateUI();
    App.LoadResources();  // a broken archive leaves the built-in skin
    App.RegisterEntities();
    // Seven rows: the built-in entry followed by the six skins.
    ASSERT_EQ(App.SkinList->count(), 7);
    EXPECT_EQ(App.SkinList->item(0)->text(), "(built-in skin)");  // labelled, not a blank row
    for (int I = 1; I < 7; ++I)
        EXPECT_EQ(App.SkinList->item(I)->text().toStdString(), Expected[I - 1]);
    ASSERT_NE(App.SkinList->currentItem(), nullptr);
    // The marked row is the stored choice, b.zip, even though the broken archive left the built-in
    // skin in use.
    EXPECT_EQ(App.SkinList->currentItem()->text(), "b.zip");

    // A skin without a usable "Main" window is refused: the reason is
    // shown, the choice is not stored and the selector goes back to the
    // skin in force.
    App.Entities->Execute("Application.SelectSkin");
    EXPECT_TRUE(App.SkinForm->isVisible());
    emit App.SkinList->itemClicked(App.SkinList->item(3));  // "Zeta": a folder without a description
    EXPECT_EQ(App.Settings->ReadString("Application.Skin"), "b.zip");
    ASSERT_EQ(App.Alerts.size(), 1u);
    // The alert names the refused skin and gives the reason on a second line.
    EXPECT_NE(App.Alerts[0].find("\"Zeta\" cannot be used, the skin in use stays:\ninterface.xml is missing"), std::string::npos) << App.Alerts[0];
    EXPECT_EQ(App.SkinList->currentItem()->text(), "b.zip");
    EXPECT_TRUE(App.SkinForm->isVisible());
    // Row 0, the built-in skin, is accepted and stored as an empty name, and Main is then present
    // and visible.
    emit App.SkinList->itemClicked(App.SkinList->item(0));
    EXPECT_EQ(App.Settings->ReadString("Application.Skin"), "");
    ASSERT_NE(App.UI->GetWindow("Main"), nullptr);
    EXPECT_TRUE(App.UI->GetWindow("Main")->isVisible());
    // Accepting a skin adds no alert.
    EXPECT_EQ(App.Alerts.size(), 1u);
    // A skin added while the program runs appears when the selector is opened again.
    fs::create_directories(Skins + "/New");
    App.Entities->Execute("Application.SelectSkin");
    // The skins folder is read again each time the selector opens, so the new folder makes eight
    // rows.
    EXPECT_EQ(App.SkinList->count(), 8);
    // Esc closes the selector, with or without a window manager.
    QKeyEvent Esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key event goes straight to the list widget, and the form hides.
    QCoreApplication::sendEvent(App.SkinList, &Esc);
    EXPECT_FALSE(App.SkinForm->isVisible());
    Stop(App);
}

TEST_F(AppManager, EveryRegisteredNameIsInTheCatalogue)
{
    // The catalogue of link names is what skins, key maps and menus are
    // checked against: a name registered but missing there would be
    // reported as a misspelling.
    TTestApp App(SettingsFile);
    Start(App);
    int Registered = 0;
    for (const auto& Holder : App.Entities->Holders()) {
        // Holders with no entity are skipped; only those with an entity count as registered.
        if (!Holder->Entity)
            continue;
        ++Registered;
        const TLinkInfo* Info = FindLink(Holder->Name);
        ASSERT_NE(Info, nullptr) << Holder->Name;
        // A name found in the catalogue must not be marked Reserved.
        EXPECT_NE(Info->Kind, TLinkKind::Reserved) << Holder->Name;
    }
    // A lower bound, so an empty registry cannot pass the loop with nothing checked.
    EXPECT_GT(Registered, 40);
    Stop(App);
}

TEST_F(AppManager, AnAddressOpenedIsAddedToTheListAndPlayed)
{
    const std::string Old = Folder.File("old.mp3");
    WriteText(Old, "");
    WriteText(Folder.File("valmora.m3u"), "#EXTM3U\r\n" + Old + "\r\n");
    TTestApp App(SettingsFile);
    Start(App);
    // Cancelled: nothing changes.
    App.Entities->Execute("Application.OpenAddress");
    // AddressAsked counts the prompts; with Addresses empty the prompt yields nothing, which acts
    // as a cancel.
    EXPECT_EQ(App.AddressAsked, 1);
    EXPECT_EQ(PlayListFiles(App), std::vector<std::string>{Old});
    // An address joins the list as it is and becomes the entry to play.
    App.Addresses = {"http://127.0.0.1:8000/live?id=(1)"};
    App.Entities->Execute("Application.OpenAddress");
    EXPECT_EQ(PlayListFiles(App), (std::vector<std::string>{Old, "http://127.0.0.1:8000/live?id=(1)"}));
    // Current is zero-based, so 1 is the address just appended after Old.
    EXPECT_EQ(App.PlayList->Current, 1);
    Stop(App);
    // Kept for the next run as it is.
    EXPECT_NE(ReadText(Folder.File("valmora.m3u")).find("\r\nhttp://127.0.0.1:8000/live?id=(1)\r\n"), std::string::npos);
}

TEST_F(AppManager, PowerOffAsksFirst)
{
    TTestApp App(SettingsFile);
    Start(App);
    App.Agree = false;  // Cancel, the default answer
    App.Entities->Execute("Application.PowerOff");
    // The question is asked once, and with Agree false nothing is attempted.
    ASSERT_EQ(App.Questions.size(), 1u);
    EXPECT_EQ(App.Questions[0], "Switch the computer off now?");
    EXPECT_EQ(App.PowerOffs, 0);
    // The system says no: the player stays and says so.
    App.Agree = true;
    App.PowerOffRefusal = "Access denied";
    App.Entities->Execute("Application.PowerOff");
    // With Agree true the power-off is tried once, and PowerOffRefusal makes it fail; the reason
    // follows the fixed prefix in the alert.
    EXPECT_EQ(App.PowerOffs, 1);
    EXPECT_EQ(App.Alerts, std::vector<std::string>{"The computer was not switched off: Access denied"});
    // Queued commands run here, so an exit queued after the refusal would reach the log, which
    // must not contain one.
    App.Entities->ProcessQueue();
    EXPECT_EQ(ReadText(LogFile).find("Execute(Application.Exit)"), std::string::npos) << "the player stays";
    Stop(App);
}

TEST_F(AppManager, ASecondStartWithoutFilesBringsMainBack)
{
    TTestApp App(SettingsFile);
    Start(App);
    // Reporting no tray makes GUI.Minimize minimize Main in place instead of relying on a tray
    // icon.
    App.UI->TrayAvailable = [] { return false; };
    App.UI->ShowWindowById("Main");
    QWidget* Main = App.UI->GetWindow("Main")->Form.get();
    App.Entities->Execute("GUI.Minimize");  // the tray option is on, but there is no tray
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_TRUE(Main->isVisible());
    // A hand-over carrying only switches restores Main from its minimized state.
    App.HandOver({"--menu"});  // only a switch
    EXPECT_FALSE(Main->isMinimized());
    EXPECT_TRUE(Main->isVisible());
    Main->hide();
    // An empty hand-over shows a hidden Main again.
    App.HandOver({});
    EXPECT_TRUE(Main->isVisible());
    // Files are handed over to the playlist and leave the windows as they are.
    Main->hide();
    // With a file, the list holds exactly that entry and the hidden Main stays hidden.
    App.HandOver({"/m/a.mp3"});
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(PlayListFiles(App), std::vector<std::string>{"/m/a.mp3"});
    Stop(App);
}

TEST_F(AppManager, MainWindowPlaceIsKeptBetweenRuns)
{
    {
        TTestApp App(SettingsFile);
        Start(App);
        // The place is stored as "x,y,width,height", and restoring it before Main is shown puts
        // Main there.
        App.Settings->WriteString("Application.MainWindow", "60,40,700,450");
        App.RestoreMainWindowPlace();
        App.UI->ShowWindowById("Main");
        // The built-in Main is resizable: position and size come back.
        EXPECT_EQ(App.UI->MainGeometry(), QRect(60, 40, 700, 450));
        App.UI->GetWindow("Main")->Form->move(80, 90);
        App.RememberMainWindowPlace();
        // Only the position changed, so the size 700,450 is saved again unchanged.
        EXPECT_EQ(App.Settings->ReadString("Application.MainWindow"), "80,90,700,450");
        Stop(App);
    }
    TTestApp App(SettingsFile);
    Start(App);
    App.Settings->WriteString("Application.MainWindow", "nonsense");
    App.RestoreMainWindowPlace();  // ignored: the skin's own place
    App.UI->ShowWindowById("Main");
    // Unparseable text leaves Main at the skin's own size.
    EXPECT_EQ(App.UI->MainGeometry()->size(), QSize(840, 500));
    Stop(App);
}

TEST_F(AppManager, ChosenSkinsAreCheckedAndKeepTheMainWindowWhereItStands)
{
    const std::string Skins = Folder.File("Skins");
    struct TCase {
        const char* Name;
        const char* Description;  // interface.xml
        bool Applied;
        const char* Alert;  // part of the alert, none for no alert
    };
    // A skin is applied only when its description parses and has a Main window. Flawed still
    // applies but raises an alert listing its problems.
    const TCase Cases[] = {
        {"Sound", R"(<SKIN><WINDOW id="Main" size="300,200"/></SKIN>)", true, nullptr},
        {"NoMain", R"(<SKIN><WINDOW id="About" size="300,200"/></SKIN>)", false, "has no window \"Main\""},
        {"NoWindows", R"(<SKIN><COLOR id="X" RGB="#000000"/></SKIN>)", false, "the skin has no WINDOW"},
        {"Cut", "<SKIN>\n<WINDOW id=\"Main\" size=\"300,200\">\n<PANEL id=\"P\"", false, "line 3: the text ends"},
        {"Flawed", R"(<SKIN><IMAGE id="Art" file="gone.bmp"/><WINDOW id="Main" size="300,200" BG="Art">)"
                   R"(<BUTTON id="B" Link="Audio.Mutte"/><PANEL id="P" size="zz"/></WINDOW></SKIN>)",
         true, "has problems:\nIMAGE Art: missing member \"gone.bmp\""},
    };
    for (const TCase& Case : Cases) {
        fs::create_directories(Skins + "/" + Case.Name);
        WriteText(Skins + "/" + Case.Name + "/interface.xml", Case.Description);
    }

    TTestApp App(SettingsFile);
    Start(App);
    App.UI->ShowWindowById("Main");
    QWidget* Main = App.UI->GetWindow("Main")->Form.get();
    Main->move(123, 77);
    for (const TCase& Case : Cases) {
        // Cleared for each case, so each check sees only the alert its own choice raised.
        App.Alerts.clear();
        const std::string Before = App.Settings->ReadString("Application.Skin");
        App.Entities->Execute("Application.SelectSkin");
        // SelectSkin reads the skins folder again, so the folders made above are rows here; the
        // row whose text matches is clicked.
        for (int I = 0; I < App.SkinList->count(); ++I)
            if (App.SkinList->item(I)->text().toStdString() == Case.Name)
                emit App.SkinList->itemClicked(App.SkinList->item(I));
        EXPECT_EQ(App.Settings->ReadString("Application.Skin"), Case.Applied ? Case.Name : Before) << Case.Name;
        if (Case.Alert) {
            ASSERT_EQ(App.Alerts.size(), 1u) << Case.Name;
            EXPECT_NE(App.Alerts[0].find(Case.Alert), std::string::npos) << App.Alerts[0];
        } else {
            // gtest evaluates the streamed message only when the check fails, so front() is called
            // only when Alerts is not empty.
            EXPECT_TRUE(App.Alerts.empty()) << Case.Name << ": " << App.Alerts.front();
        }
        ASSERT_NE(App.UI->GetWindow("Main"), nullptr);
        // Main keeps its position through every choice, whether the skin is applied or refused.
        EXPECT_EQ(App.UI->GetWindow("Main")->Form->pos(), QPoint(123, 77)) << Case.Name;
    }
    // The flawed skin names its first three problems and counts the rest.
    const std::string Alert = App.Alerts.at(0);
    EXPECT_NE(Alert.find("names nothing the program registers"), std::string::npos) << Alert;
    // Counts every line break in the alert, including the one after the heading "has problems:".
    EXPECT_EQ(std::count(Alert.begin(), Alert.end(), '\n'), 3) << Alert;
    Stop(App);
}

TEST_F(AppManager, HelpOpensTheLanguagesPageOrEnglishOrAlerts)
{
    struct TCase {
        const char* Language;
        std::vector<const char*> Pages;
        const char* Opened;  // nullptr: the alert
    };
    // Help/<Language>.html is preferred and English.html is the fallback. A folder with neither
    // page produces the alert.
    const TCase Cases[] = {
        {"Russian", {"English.html", "Russian.html"}, "Russian.html"},
        {"Russian", {"English.html"}, "English.html"},
        {"", {"English.html", "Russian.html"}, "English.html"},  // no choice reads as English
        {"Pirate", {"English.html"}, "English.html"},
        {"Russian", {"Russian.chm"}, nullptr},
    };
    for (const TCase& Case : Cases) {
        // The folder is rebuilt for each case, so pages from an earlier case are gone.
        fs::remove_all(Folder.File("Help"));
        fs::create_directories(Folder.File("Help"));
        for (const char* Page : Case.Pages)
            WriteText(Folder.File("Help/") + Page, "<html></html>");
        TTestApp App(SettingsFile);
        Start(App);
        App.Settings->WriteString("Application.Language", Case.Language);
        App.Entities->Execute("Application.Help");
        // Opened and Alerts stay readable on App after Stop.
        Stop(App);
        if (Case.Opened) {
            EXPECT_EQ(App.Opened, std::vector<std::string>{Folder.File("Help/") + Case.Opened}) << Case.Language;
            EXPECT_TRUE(App.Alerts.empty());
        } else {
            EXPECT_TRUE(App.Opened.empty());
            EXPECT_EQ(App.Alerts, std::vector<std::string>{"Help file is not available"});
        }
    }
}

TEST_F(AppManager, HelpWithoutABrowserShowsThePageInAWindowOfThePlayer)
{
    fs::create_directories(Folder.File("Help"));
    WriteText(Folder.File("Help/English.html"), "<html><head><title>Valmora help</title></head><body>Keys</body></html>");
    TTestApp App(SettingsFile);
    Start(App);
    // With no browser, the page opens in the player's own window instead of being handed to
    // Opened.
    App.HasBrowser = false;
    App.Entities->Execute("Application.Help");
    ASSERT_NE(App.PageWindow, nullptr);
    EXPECT_TRUE(App.PageWindow->isVisible());
    // The page window must be a QTextBrowser showing the file's body text.
    auto* Page = dynamic_cast<QTextBrowser*>(App.PageWindow.get());
    ASSERT_NE(Page, nullptr);
    EXPECT_TRUE(Page->toPlainText().contains("Keys"));
    EXPECT_TRUE(App.Alerts.empty());
    Stop(App);
}

TEST_F(AppManager, VolumeStepsStayWithinBoundsAndMuteToggles)
{
    struct TCase {
        int64_t Start;
        const char* Command;
        int64_t Expected;
    };
    // Volume moves in steps of 5, clamped to 0..100, and the wheel commands act as up and down: 50
    // down gives 45, 98 up gives 100.
    const TCase Cases[] = {
        {98, "Audio.VolumeUp", 100},
        {100, "Audio.VolumeUp", 100},
        {3, "Audio.VolumeDown", 0},
        {0, "Audio.VolumeDown", 0},
        {50, "Audio.VolumeDown", 45},
        {50, "Application.OnWheelForward", 55},
        {2, "Application.OnWheelBackward", 0},
        {97, "Application.OnWheelForward", 100},
    };
    TTestApp App(SettingsFile);
    Start(App);
    int64_t Seen = -1;
    struct TObserver {
        TTestApp* A;
        int64_t* Seen;
        void OnVolume(TEntityHolder*) { *Seen = A->Entities->GetValue("Audio.Volume"); }
    } Observer{&App, &Seen};
    // SetValue of the start value notifies as well, so Seen matches even when the command leaves
    // the volume unchanged, as 100 up stays 100.
    App.Entities->Subscribe("Audio.Volume", TEntityEvent(&Observer, &TObserver::OnVolume));
    for (const TCase& Case : Cases) {
        App.Entities->SetValue("Audio.Volume", Case.Start);
        App.Entities->Execute(Case.Command);
        EXPECT_EQ(App.Entities->GetValue("Audio.Volume"), Case.Expected) << Case.Start << " " << Case.Command;
        EXPECT_EQ(Seen, Case.Expected) << "observers hear the new volume";
    }
    App.Entities->Unsubscribe("Audio.Volume", TEntityEvent(&Observer, &TObserver::OnVolume));

    const int64_t Mute = App.Entities->GetValue("Audio.Mute");
    App.Entities->Execute("Audio.Mute");
    // Mute toggles between 0 and 1, and a second toggle brings back the start value.
    EXPECT_EQ(App.Entities->GetValue("Audio.Mute"), 1 - Mute);
    App.Entities->Execute("Audio.Mute");
    EXPECT_EQ(App.Entities->GetValue("Audio.Mute"), Mute);
    // A third toggle leaves Mute at 1 - Mute, which Stop must save along with volume 35.
    App.Entities->Execute("Audio.Mute");
    App.Entities->SetValue("Audio.Volume", 35);
    Stop(App);
    EXPECT_EQ(App.Settings->ReadString("Audio.Mute"), std::to_string(1 - Mute));
    EXPECT_EQ(App.Settings->ReadString("Audio.Volume"), "35");
}

TEST_F(AppManager, PreferencesStoreTheirSettingsAndApplyAtOnce)
{
    TTestApp App(SettingsFile);
    App.LoadSettings();
    // Written before CreateUI and RegisterEntities, so both start from these values; an empty
    // MultiInstance reads as 0.
    App.Settings->WriteString("Application.MinimizeToTray", "1");
    App.Settings->WriteString("Application.MultiInstance", "");
    App.Settings->WriteString("Application.Language", "English");
    App.CreateUI();
    App.LoadResources();
    App.SetLanguage();
    App.RegisterEntities();
    EXPECT_TRUE(App.UI->TrayIconOn());
    EXPECT_EQ(App.Entities->GetValue("Config.Window.Tray"), 1);
    EXPECT_EQ(App.Entities->GetValue("Config.Window.MultiInstance"), 0);
    EXPECT_EQ(App.Entities->GetText("Config.Language"), "English");

    int Notified = 0;
    struct TCounter {
        int* Count;
        void OnChange(TEntityHolder*) { ++*Count; }
    } Counter{&Notified};
    for (const char* Name : {"Config.Window.Tray", "Config.Window.MultiInstance", "Config.Language"})
        App.Entities->Subscribe(Name, TEntityEvent(&Counter, &TCounter::OnChange));

    // Each toggle writes "0" or "1" to the setting and switches the tray icon at once.
    App.Entities->Execute("Config.Window.Tray");
    EXPECT_EQ(App.Settings->ReadString("Application.MinimizeToTray"), "0");
    EXPECT_FALSE(App.UI->TrayIconOn());
    EXPECT_EQ(App.Entities->GetValue("Config.Window.Tray"), 0);
    App.Entities->Execute("Config.Window.Tray");
    EXPECT_EQ(App.Settings->ReadString("Application.MinimizeToTray"), "1");
    EXPECT_TRUE(App.UI->TrayIconOn());

    App.Entities->Execute("Config.Window.MultiInstance");
    EXPECT_EQ(App.Settings->ReadString("Application.MultiInstance"), "1");
    EXPECT_EQ(App.Entities->GetValue("Config.Window.MultiInstance"), 1);
    // Three notifications: two tray toggles and one multi-instance toggle.
    EXPECT_EQ(Notified, 3);

    App.Entities->Execute("Config.Language(Russian)");
    EXPECT_EQ(App.Settings->ReadString("Application.Language"), "Russian");
    EXPECT_EQ(App.Translate("Config.Window.Tray"), "Использовать значок в трее");
    App.Entities->Execute("Config.Language(English)");
    EXPECT_EQ(App.Translate("Config.Window.Tray"), "Use tray icon");
    // Two language changes bring the count to five.
    EXPECT_EQ(Notified, 5);
    // Without a name nothing changes.
    App.Entities->Execute("Config.Language");
    EXPECT_EQ(App.Settings->ReadString("Application.Language"), "English");

    for (const char* Name : {"Config.Window.Tray", "Config.Window.MultiInstance", "Config.Language"})
        App.Entities->Unsubscribe(Name, TEntityEvent(&Counter, &TCounter::OnChange));
    App.UnregisterEntities();
    // Removed with the other application entities.
    for (const char* Name : {"Config.Window.Tray", "Config.Window.MultiInstance", "Config.Language"})
        EXPECT_EQ(App.Entities->GetHolder(Name)->Entity, nullptr) << Name;
    App.DestroyUI();
    // The setting outlives DestroyUI.
    EXPECT_EQ(App.Settings->ReadString("Application.MultiInstance"), "1");
}

TEST(HandOver, RelativeFileNamesAreMadeAbsoluteForTheRunningInstance)
{
    const std::vector<std::string> Params = {"a.mp3", "/NEW", "--add", "/music/b.mp3", "sub/c d.avi",
                                             "http://radio.example/stream", "../e.mp3", ""};
    const std::vector<std::string> Expected = {"/home/me/a.mp3", "/NEW", "--add", "/music/b.mp3", "/home/me/sub/c d.avi",
                                               "http://radio.example/stream", "/home/me/../e.mp3", ""};
    // Relative names get the base folder and "/" in front, with ".." kept rather than resolved.
    // Absolute paths, switches, the address and the empty string pass through unchanged.
    EXPECT_EQ(AbsoluteFileParams(Params, "/home/me"), Expected);
    // A trailing slash on the base does not produce a double slash.
    EXPECT_EQ(AbsoluteFileParams(Params, "/home/me/"), Expected);
    // A root base gives "/x.mp3", not "//x.mp3".
    EXPECT_EQ(AbsoluteFileParams({"x.mp3"}, "/"), std::vector<std::string>{"/x.mp3"});
}
