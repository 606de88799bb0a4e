/*
 * Tests for the skin UI manager, run through a fixture that builds a TUIManager over an entity
 * manager, puts a small skin into DefaultSkin and lets each test load its own user skin from an
 * in-memory pack. Tests issue commands either as direct calls on the manager or as text through
 * Entities.Execute, then check the resulting Qt forms, controls, flags and titles. Key tests load
 * key maps from memory streams with sections such as <Main> and <*>, and register counting
 * entities to see which command a key ran and how often. Plain tests check the free functions
 * RouteKey, MenuCommandKey and DiscMenuCommand against case tables.
 */
#include "UIManager.h"
#include "KeyRouting.h"
#include "Streams.h"
#include "VodaText.h"
#include "../SkinTestUtil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

// A command that counts its runs.
struct TCounter {
    // Tests compare this count with the number of presses or executions they expect.
    int Runs = 0;
    // Has the shape a TEntityEvent callback takes; the holder that ran is ignored.
    void OnRun(TEntityHolder*) { ++Runs; }
};

// The UI manager with a user skin and a stand-in for the built-in one.
class UIManager : public ::testing::Test {
protected:
    // Each test starts with a fresh manager whose default skin is already loaded, and no user skin
    // yet.
    void SetUp() override
    {
        // Called before the manager is made, because every test here creates widgets.
        TestApp();
        // The manager registers its GUI.*, Menu.* and other commands in Entities;
        // GuiCommandsAreRemovedWithTheManager checks that they go again when it is destroyed.
        UI = std::make_unique<TUIManager>(&Entities);
        TMemPack Default;
        // The built-in skin gives About 120x80 and Main 50x50, so a test can tell a fallback
        // window by its size.
        Default.Add("interface.xml",
                    "<SKIN><WINDOW id=\"About\" size=\"120,80\"/><WINDOW id=\"Main\" size=\"50,50\"/></SKIN>");
        // Loaded straight into DefaultSkin rather than through LoadSkin, so it sits under every
        // user skin that a test loads later.
        UI->DefaultSkin->LoadFromPack(&Default);
    }
    // Destroys the manager and its windows before the fixture itself is torn down; UI is declared
    // after Entities, so it would go first in any case.
    void TearDown() override { UI.reset(); }

    // Builds a new pack on each call, holding interface.xml plus any extra named files such as
    // images. Per SkinChangeDestroysWindowsAndLeavesEmptySlots, loading a skin destroys every open
    // window.
    void LoadUserSkin(const std::string& Description, std::map<std::string, std::string> Files = {})
    {
        TMemPack Pack;
        Pack.Add("interface.xml", Description);
        // Files are stored under their own names, so the skin text can refer to them, as in
        // file="g.bmp".
        for (auto& [Name, Bytes] : Files)
            Pack.Add(Name, Bytes);
        UI->LoadSkin(&Pack);
    }
    // A skin change leaves null slots in Windows, so only the non-null entries are counted;
    // Windows.size() would count the empty slots as well.
    int LiveWindows() const
    {
        int N = 0;
        for (const auto& W : UI->Windows)
            N += W != nullptr;
        return N;
    }

    TEntityManager Entities;
    std::unique_ptr<TUIManager> UI;
};

}  // namespace

TEST_F(UIManager, MissingWindowComesFromTheDefaultSkin)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    // Sent as text, so the parsing of the command's parameter is exercised too.
    Entities.Execute("GUI.ShowWindow(About)");
    TSkinWindow* About = UI->GetWindow("About");
    ASSERT_NE(About, nullptr);
    // 120x80 is the default skin's size, so About came from the fallback.
    EXPECT_EQ(About->Form->size(), QSize(120, 80));
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->GetWindow("Main")->Form->size(), QSize(200, 100));  // the user skin's own
    UI->ShowWindowById("Nowhere");  // in neither skin: nothing
    // About and Main: the unknown id added no slot and no window.
    EXPECT_EQ(LiveWindows(), 2);
}

TEST_F(UIManager, ShowTwiceCreatesOnceAndHiddenWindowsAreReused)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    TSkinWindow* First = UI->GetWindow("Main");
    UI->ShowWindowById("Main");
    // The second show reused the existing window and did not add a slot.
    EXPECT_EQ(UI->Windows.size(), 1u);
    Entities.Execute("GUI.HideWindow(Main)");
    // The hide is sent as text with the window id as its parameter.
    EXPECT_FALSE(First->Form->isVisible());
    UI->ShowWindowById("Main");
    // The same pointer, so a hidden window is shown again instead of being rebuilt.
    EXPECT_EQ(UI->GetWindow("Main"), First);
    EXPECT_TRUE(First->Form->isVisible());
    EXPECT_EQ(UI->GetWindow("main"), nullptr);  // window ids are case-sensitive
}

TEST_F(UIManager, SkinChangeDestroysWindowsAndLeavesEmptySlots)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    // The reload destroys Main, which the following count confirms.
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"300,100\"/></SKIN>");
    EXPECT_EQ(LiveWindows(), 0);
    UI->ShowWindowById("Main");
    // The window is rebuilt from the new skin, so it has the new size of 300x100 rather than the
    // old 200x100.
    EXPECT_EQ(UI->GetWindow("Main")->Form->size(), QSize(300, 100));
    // Main exists in the user skin; Alert exists in neither skin.
    EXPECT_TRUE(UI->CanCreateWindow("Main"));
    EXPECT_FALSE(UI->CanCreateWindow("Alert"));
    EXPECT_EQ(LiveWindows(), 1);  // the probe's window is gone again
}

TEST_F(UIManager, ToggleControlFlipsAPanelOfMain)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"><PANEL id=\"PLPanel\" size=\"50,50\"/></WINDOW></SKIN>");
    UI->ShowWindowById("Main");
    // Looked up as "plpanel" while the skin writes "PLPanel", so control lookup ignores case,
    // unlike window ids.
    TVodaControl* Panel = UI->GetWindow("Main")->FindControl("plpanel");
    ASSERT_NE(Panel, nullptr);
    EXPECT_TRUE(Panel->IsShown());
    // The command names only the control id; the test expects the panel in Main to flip on each
    // run.
    Entities.Execute("GUI.ToggleControl(PLPanel)");
    EXPECT_FALSE(Panel->IsShown());
    Entities.Execute("GUI.ToggleControl(PLPanel)");
    EXPECT_TRUE(Panel->IsShown());
}

// The size 50x20 comes from the template TGROUP X and the pos 10,10 from the GROUP itself, giving
// QRect(10, 10, 50, 20). The template's children A and B are built inside G.
TEST_F(UIManager, GroupAttributesGoOverTheTemplate)
{
    LoadUserSkin(
        "<SKIN>"
        "<TGROUP id=\"X\" size=\"50,20\"><BUTTON id=\"A\" size=\"10,10\"/><BUTTON id=\"B\" pos=\"20,0\" size=\"10,10\"/></TGROUP>"
        "<WINDOW id=\"Main\" size=\"200,100\"><GROUP id=\"G\" group=\"X\" pos=\"10,10\"/><GROUP id=\"Lost\" group=\"None\"/></WINDOW>"
        "</SKIN>");
    UI->ShowWindowById("Main");
    TSkinWindow* Main = UI->GetWindow("Main");
    TVodaControl* Group = Main->FindControl("G");
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->geometry(), QRect(10, 10, 50, 20));
    EXPECT_NE(Group->FindControl("A"), nullptr);
    EXPECT_NE(Group->FindControl("B"), nullptr);
    EXPECT_NE(Main->FindControl("Lost"), nullptr);  // unknown template: a plain panel
}

// Template Loop contains a GROUP of itself. The test only checks that showing Main returns with a
// window, so the expansion stops instead of recursing without end.
TEST_F(UIManager, SelfIncludingTemplateEnds)
{
    LoadUserSkin(
        "<SKIN><TGROUP id=\"Loop\" size=\"5,5\"><GROUP group=\"Loop\"/></TGROUP>"
        "<WINDOW id=\"Main\" size=\"200,100\"><GROUP id=\"G\" group=\"Loop\"/></WINDOW></SKIN>");
    UI->ShowWindowById("Main");
    EXPECT_NE(UI->GetWindow("Main"), nullptr);
}

TEST_F(UIManager, UnregisteredElementIsAPanelWithItsBackground)
{
    // A 4x4 solid image, the same size as the EDIT control, so any pixel inside the control shows
    // whether the background was drawn.
    QImage Green(4, 4, QImage::Format_RGB32);
    Green.fill(qRgb(0, 200, 0));
    LoadUserSkin(
        "<SKIN><IMAGE id=\"Img\" file=\"g.bmp\"/>"
        "<WINDOW id=\"Main\" size=\"40,40\"><EDIT id=\"E\" size=\"4,4\" BG=\"Img\"/></WINDOW></SKIN>",
        {{"g.bmp", EncodeImage(Green)}});
    UI->ShowWindowById("Main");
    TVodaControl* Edit = UI->GetWindow("Main")->FindControl("E");
    ASSERT_NE(Edit, nullptr);
    // Pixel (1,1) of the grabbed control has the image's colour, so BG="Img" was resolved through
    // the IMAGE element.
    EXPECT_EQ(Edit->grab().toImage().pixel(1, 1), qRgb(0, 200, 0));
}

TEST_F(UIManager, ExitKeyRunsFromTheQueueOtherKeysAtOnce)
{
    // Key map format: a section header line, then "Key ~ Command" lines separated by CRLF.
    TMemoryStream Map("<Main>\r\nEsc ~ Application.Exit\r\nSpace ~ Test.Now\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    TCounter Exit, Now;
    // The two entities differ only in the third constructor argument, which is 1 here and 0 for
    // Test.Now. The checks below show that the 1 entity waits for ProcessQueue and the 0 entity
    // runs at once.
    Entities.SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(&Exit, &TCounter::OnRun)));
    Entities.SetEntity("Test.Now", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Now, &TCounter::OnRun)));
    UI->RunKey("Esc");
    UI->RunKey("Space");
    // Esc put Application.Exit on the queue, and it has not run yet.
    EXPECT_EQ(Exit.Runs, 0);
    EXPECT_EQ(Now.Runs, 1);
    // Draining the queue runs the Exit that Esc put there.
    Entities.ProcessQueue();
    EXPECT_EQ(Exit.Runs, 1);
    UI->RunKey("Unbound");  // executes the empty link: nothing
}

TEST_F(UIManager, StayOnTopTogglesAndNotifies)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    // Each run flips GUI.StayOnTop between 0 and 1 and sets or clears the stay-on-top flag on open
    // forms.
    Entities.Execute("GUI.StayOnTop");
    EXPECT_EQ(Entities.GetValue("GUI.StayOnTop"), 1);
    EXPECT_TRUE(UI->GetWindow("Main")->Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget whose window flags change, so this checks that the form is shown again
    // afterwards.
    EXPECT_TRUE(UI->GetWindow("Main")->Form->isVisible());
    Entities.Execute("GUI.StayOnTop");
    EXPECT_EQ(Entities.GetValue("GUI.StayOnTop"), 0);
    EXPECT_FALSE(UI->GetWindow("Main")->Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The native windows stay the ones they were: a video sink drawing into a
// native window inside the form keeps its window (it went black when the
// form's window was made anew).
TEST_F(UIManager, StayOnTopKeepsTheNativeWindows)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"><PANEL id=\"Inner\" size=\"50,50\"/></WINDOW></SKIN>");
    UI->ShowWindowById("Main");
    QWidget* Form = UI->GetWindow("Main")->Form.get();
    QWidget* Inner = UI->GetWindow("Main")->FindControl("Inner");
    ASSERT_NE(Inner, nullptr);
    // Asking Inner for an id then makes only Inner native, without making its parents native
    // first.
    Inner->setAttribute(Qt::WA_DontCreateNativeAncestors);
    const WId Child = Inner->winId();  // native, as the video surface is
    const WId Top = Form->winId();
    // Kept so that each toggle can be checked to leave the same QWindow in place.
    QWindow* Handle = Form->windowHandle();
    // First pass turns the setting on, second turns it off; Value is the state expected after each
    // run.
    for (int Value : {1, 0}) {
        Entities.Execute("GUI.StayOnTop");
        EXPECT_EQ(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), Value == 1);
        EXPECT_EQ(Handle->flags().testFlag(Qt::WindowStaysOnTopHint), Value == 1) << "the window system is told";
        EXPECT_EQ(Form->windowHandle(), Handle);
        EXPECT_EQ(Form->winId(), Top);
        // internalWinId reads the id without creating a new one, so a changed value would mean
        // Inner got a new native window.
        EXPECT_EQ(Inner->internalWinId(), Child);
        EXPECT_TRUE(Form->isVisible());
    }
    // A window made while the value is on starts on top.
    Entities.Execute("GUI.StayOnTop");
    // About comes from the default skin, and it is created while the setting is on.
    Entities.Execute("GUI.ShowWindow(About)");
    EXPECT_TRUE(UI->GetWindow("About")->Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Turned off again, so the setting ends in the state the test found it in.
    Entities.Execute("GUI.StayOnTop");
    // The native child goes while its form's window exists, as the video
    // control's does.
    delete Inner;
}

TEST(MenuCommands, EachMenuCommandIsAKeyOfTheOpenMenu)
{
    // MenuCommandKey maps a link to the Qt key that an open menu receives. "menu.left" shows the
    // name is matched without case, and "Menu.Select(x)" shows a parameter is ignored. Other Menu
    // names, non-menu links and the empty link give 0.
    const std::pair<const char*, int> Cases[] = {
        {"Menu.Up", Qt::Key_Up},         {"Menu.Down", Qt::Key_Down},   {"menu.left", Qt::Key_Left},
        {"Menu.Right", Qt::Key_Right},   {"Menu.Select", Qt::Key_Return}, {"Menu.Select(x)", Qt::Key_Return},
        {"Menu.Other", 0},               {"Application.Menu", 0},       {"", 0},
    };
    for (const auto& [Link, Key] : Cases)
        EXPECT_EQ(MenuCommandKey(Link), Key) << Link;
}

TEST_F(UIManager, MenuKeysMoveThroughTheOpenMenuElseGoToTheEngine)
{
    LoadUserSkin(R"(<SKIN>
  <MENU id="MainMenu"><ITEM Link="Test.First"/><ITEM Link="Test.Second"/><ITEM Link="Test.Third"/></MENU>
  <WINDOW id="Main" size="300,200" Popup="MainMenu">
    <PANEL id="Video" pos="100,50" size="100,100" Link="Application.VideoWindow"/>
  </WINDOW>
  <WINDOW id="Menu" size="80,60"/>
</SKIN>)");
    // NP8, NP5 and NP0 are keypad keys bound to menu commands; NP2 opens the popup menu over the
    // video.
    TMemoryStream Map("<Main>\r\nNP8 ~ Menu.Up\r\nNP5 ~ Menu.Down\r\nNP0 ~ Menu.Select\r\nNP2 ~ Application.MenuOSD\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    TCounter Second;
    Entities.SetEntity("Test.Second", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Second, &TCounter::OnRun)));
    std::vector<std::string> EngineKeys;
    // Receives the key name without the "Menu." prefix and returns true to claim the key.
    UI->MenuKeyFallback = [&](const std::string& Key) {
        EngineKeys.push_back(Key);
        return true;
    };
    // No menu open: the keys go to the engine (a DVD's menu).
    EXPECT_TRUE(UI->MenuCommand("Menu.Left"));
    Entities.Execute("Menu.Select");
    EXPECT_EQ(EngineKeys, (std::vector<std::string>{"Left", "Select"}));

    // Application.Menu shows the skin window whose id is Menu.
    Entities.Execute("Application.Menu");
    ASSERT_NE(UI->GetWindow("Menu"), nullptr);
    EXPECT_TRUE(UI->GetWindow("Menu")->Form->isVisible());

    UI->ShowWindowById("Main");
    // The popup is built from the MENU that Main's Popup attribute names, so its three items are
    // Test.First, Test.Second and Test.Third.
    Entities.Execute("Application.MenuOSD");
    auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(Menu, nullptr);
    // Over the centre of the video control, the first item ready for the keys.
    const QPoint Centre = UI->GetWindow("Main")->FindControl("Video")->mapToGlobal(QPoint(50, 50));
    // A two-pixel margin allows for rounding when the menu's size is odd.
    EXPECT_LE(std::abs(Menu->geometry().center().x() - Centre.x()), 2);
    EXPECT_LE(std::abs(Menu->geometry().center().y() - Centre.y()), 2);
    // The first item is already active, so a Down key moves straight to the second item.
    ASSERT_NE(Menu->activeAction(), nullptr);
    EXPECT_EQ(Menu->activeAction(), Menu->actions().at(0));
    // Keys pressed in the open menu run through the key map: NP5 is Menu.Down.
    QTest::keyClick(Menu, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(Menu->activeAction(), Menu->actions().at(1));
    Entities.Execute("Menu.Down");
    // Down and then Up leave the selection on the second item.
    Entities.Execute("Menu.Up");
    EXPECT_EQ(Menu->activeAction(), Menu->actions().at(1));
    // Only the two keys sent before the popup opened reached the engine.
    EXPECT_EQ(EngineKeys.size(), 2u) << "an open menu takes the keys, the engine gets none";
    // NP0 is Menu.Select, which triggers the second item, Test.Second.
    QTest::keyClick(Menu, Qt::Key_0, Qt::KeypadModifier);
    QCoreApplication::processEvents();  // a menu's command runs once it has closed
    EXPECT_EQ(Second.Runs, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Removed before Second goes out of scope, because the entity's event points at it.
    Entities.DeleteEntity("Test.Second");
}

// Records what ran, with a text command's parameter: "Player.SeekTo(+Step)".
struct TRunLog {
    std::vector<std::string> Ran;
    // If the holder's entity is a TStringEntity, its Text is appended in brackets, so
    // Player.SeekTo holding "+Step" logs "Player.SeekTo(+Step)". Other entities log only the
    // holder name.
    void OnRun(TEntityHolder* Sender)
    {
        const auto* Text = dynamic_cast<TStringEntity*>(Sender->Entity);
        Ran.push_back(Sender->Name + (Text ? "(" + Text->Text + ")" : ""));
    }
};

// While a disc shows a menu, the arrows and Enter move through it (as the
// keypad's menu keys always do); otherwise, or when the disc has just left
// its menu, they keep the commands of the key map.
TEST_F(UIManager, ArrowsAndEnterMoveThroughADiscMenuWhileItShows)
{
    TMemoryStream Map("<Main>\r\nUp ~ Audio.VolumeUp\r\nDown ~ Audio.VolumeDown\r\nLeft ~ Player.SeekTo(-Step)\r\n"
                      "Right ~ Player.SeekTo(+Step)\r\nShift+Right ~ Player.SeekTo(+Jump)\r\n"
                      "Ctrl+Right ~ Player.FrameStep\r\nEnter ~ Video.FullScreen\r\nSpace ~ Application.OpenPlayPause\r\n"
                      "NP6 ~ Menu.Right\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    TRunLog Log;
    for (const char* Name : {"Audio.VolumeUp", "Audio.VolumeDown", "Video.FullScreen", "Application.OpenPlayPause",
                             "Player.FrameStep"})
        Entities.SetEntity(Name, std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Log, &TRunLog::OnRun)));
    // A string entity, so the parameter of "Player.SeekTo(-Step)" lands in Text and shows in the
    // log.
    Entities.SetEntity("Player.SeekTo", std::make_unique<TStringEntity>("", TEntityEvent(&Log, &TRunLog::OnRun)));
    // When false, the fallback logs nothing and returns false, which acts as an engine that
    // refuses the key.
    bool EngineTakes = true;
    UI->MenuKeyFallback = [&](const std::string& Key) {
        if (EngineTakes)
            Log.Ran.push_back("engine " + Key);
        return EngineTakes;
    };
    // Published as DVD.InMenu only inside the loop, so the first press of each case finds no such
    // entity at all.
    auto InMenu = std::make_unique<TBaseEntity>(0, 0, 1);

    // A key name, the single log entry expected when no disc menu shows, and the entry expected
    // while one shows.
    struct TCase {
        std::string Key;
        std::string NotInMenu;
        std::string InMenu;
    };
    const TCase Cases[] = {
        {"Up", "Audio.VolumeUp", "engine Up"},
        {"Down", "Audio.VolumeDown", "engine Down"},
        {"Left", "Player.SeekTo(-Step)", "engine Left"},
        {"Right", "Player.SeekTo(+Step)", "engine Right"},
        // Return and the keypad's Enter are both named "Enter".
        {"Enter", "Video.FullScreen", "engine Select"},
        {TKeyboardManager::KeyName(Qt::Key_Return, Qt::NoModifier), "Video.FullScreen", "engine Select"},
        {TKeyboardManager::KeyName(Qt::Key_Enter, Qt::KeypadModifier), "Video.FullScreen", "engine Select"},
        {TKeyboardManager::KeyName(Qt::Key_Left, Qt::KeypadModifier), "Player.SeekTo(-Step)", "engine Left"},
        // Other keys, and the arrows with a modifier, keep their commands.
        {"Space", "Application.OpenPlayPause", "Application.OpenPlayPause"},
        {"Shift+Right", "Player.SeekTo(+Jump)", "Player.SeekTo(+Jump)"},
        {"Ctrl+Right", "Player.FrameStep", "Player.FrameStep"},
        {"NP6", "engine Right", "engine Right"},
    };
    // Returns the single logged entry, or "(n commands)" when none or several ran, so a double run
    // or a lost key shows up as a mismatch.
    auto Press = [&](const std::string& Key) {
        Log.Ran.clear();
        UI->RunKey(Key);
        return Log.Ran.size() == 1 ? Log.Ran.front() : "(" + std::to_string(Log.Ran.size()) + " commands)";
    };
    for (const TCase& C : Cases) {
        // No disc at all: nothing publishes "DVD.InMenu".
        EXPECT_EQ(Press(C.Key), C.NotInMenu) << C.Key << " with no disc";
        // Published but not yet set to 1: the keys still keep the map's commands.
        Entities.SetEntity("DVD.InMenu", InMenu.get());
        EXPECT_EQ(Press(C.Key), C.NotInMenu) << C.Key << " in the disc's title";
        Entities.SetValue("DVD.InMenu", 1);
        EXPECT_EQ(Press(C.Key), C.InMenu) << C.Key << " in the disc's menu";
        // Cleared and unpublished, so the next case starts again with no disc.
        Entities.SetValue("DVD.InMenu", 0);
        Entities.SetEntity("DVD.InMenu", static_cast<TEntity*>(nullptr));
    }

    // The menu has just ended and the engine refuses the key: the map's
    // command runs instead of nothing.
    Entities.SetEntity("DVD.InMenu", InMenu.get());
    Entities.SetValue("DVD.InMenu", 1);
    EngineTakes = false;
    // The engine refused the key, so the map's own command runs instead of nothing.
    EXPECT_EQ(Press("Right"), "Player.SeekTo(+Step)");
    EXPECT_EQ(Press("Enter"), "Video.FullScreen");
    Entities.SetEntity("DVD.InMenu", static_cast<TEntity*>(nullptr));
    // Cleared because the lambda captures locals of this test.
    UI->MenuKeyFallback = nullptr;
}

TEST(DiscMenuCommand, TheArrowsAndEnterOnly)
{
    // Only unmodified arrows and Enter map to menu commands, and "enter" shows that case is
    // ignored. Modified keys, keypad names, other keys and the empty name give an empty command.
    const std::pair<std::string_view, std::string_view> Cases[] = {
        {"Up", "Menu.Up"},     {"Down", "Menu.Down"}, {"Left", "Menu.Left"}, {"Right", "Menu.Right"},
        {"Enter", "Menu.Select"}, {"enter", "Menu.Select"}, {"Shift+Left", ""}, {"Ctrl+Enter", ""},
        {"NP8", ""},           {"Space", ""},         {"", ""},
    };
    for (const auto& [Key, Command] : Cases)
        EXPECT_EQ(DiscMenuCommand(Key), Command) << Key;
}

TEST_F(UIManager, MacrosRunFromTheCurrentSkinThenTheDefault)
{
    TCounter A, B;
    Entities.SetEntity("Test.A", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&A, &TCounter::OnRun)));
    Entities.SetEntity("Test.B", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&B, &TCounter::OnRun)));
    // do12 also names Test.A, yet A runs only once, so that step is not run. do3 still runs even
    // though there is no do2.
    LoadUserSkin("<SKIN><MACROS id=\"Go\" do1=\"Test.A\" do3=\"Test.B\" do12=\"Test.A\"/></SKIN>");
    Entities.Execute("Application.RunMacros(Go)");
    EXPECT_EQ(A.Runs, 1);
    EXPECT_EQ(B.Runs, 1);
}

TEST_F(UIManager, MinimizeToTrayAndRestore)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    Entities.SetEntity("Application.Title", std::make_unique<TStringEntity>("Valmora - Song"));
    UI->ShowWindowById("Main");
    QWidget* Form = UI->GetWindow("Main")->Form.get();
    // Replaced so the test does not depend on whether the desktop offers a tray.
    UI->TrayAvailable = [] { return true; };
    UI->SetTrayIcon(true);
    Entities.Execute("GUI.Minimize");
    EXPECT_TRUE(UI->Minimized());
    // With a tray available, minimising hides the form instead of minimising it.
    EXPECT_FALSE(Form->isVisible());  // out of the task bar
    // The hidden form's title is set from Application.Title.
    EXPECT_EQ(Form->windowTitle(), "Valmora - Song");
    UI->Restore();
    EXPECT_FALSE(UI->Minimized());
    EXPECT_TRUE(Form->isVisible());
    UI->SetTrayIcon(false);
    // Unpublished, because the test registered it.
    Entities.SetEntity("Application.Title", nullptr);
}

TEST_F(UIManager, WithoutATrayMinimiseGoesToTheTaskBar)
{
    // The tray option is on, but the desktop shows no tray: a window hidden
    // there could never be brought back.
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/><WINDOW id=\"About\" size=\"80,80\"/></SKIN>");
    UI->ShowWindowById("Main");
    UI->ShowWindowById("About");
    QWidget* Form = UI->GetWindow("Main")->Form.get();
    // No tray: minimising has to keep the window reachable from the task bar.
    UI->TrayAvailable = [] { return false; };
    UI->SetTrayIcon(true);
    Entities.Execute("GUI.Minimize");
    EXPECT_TRUE(UI->Minimized());
    EXPECT_TRUE(Form->isMinimized());
    EXPECT_TRUE(Form->isVisible());  // still in the task bar
    // Only Main is minimised; About stays shown.
    EXPECT_TRUE(UI->GetWindow("About")->Form->isVisible());
    UI->Restore();
    EXPECT_FALSE(UI->Minimized());
    EXPECT_FALSE(Form->isMinimized());
    // Minimised through the window manager: restored all the same.
    Form->showMinimized();
    EXPECT_TRUE(UI->Minimized());
    UI->Restore();
    EXPECT_FALSE(Form->isMinimized());
    UI->SetTrayIcon(false);
}

TEST_F(UIManager, MinimiseLeavesFullScreenFirst)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    TCounter Toggles;
    // Registered so that it reads as full screen; the test expects Minimize to run its command
    // once before minimising.
    Entities.SetEntity("Video.FullScreen",
                       std::make_unique<TBaseEntity>(0, 1, 1, TEntityEvent(&Toggles, &TCounter::OnRun)));
    UI->TrayAvailable = [] { return false; };
    Entities.Execute("GUI.Minimize");
    EXPECT_EQ(Toggles.Runs, 1);
    EXPECT_TRUE(UI->Minimized());
    UI->Restore();
    // Windowed: minimising toggles nothing.
    Entities.SetValue("Video.FullScreen", 0);
    Entities.Execute("GUI.Minimize");
    EXPECT_EQ(Toggles.Runs, 1);
    UI->Restore();
    Entities.SetEntity("Video.FullScreen", nullptr);
}

TEST_F(UIManager, EscClosesItsOwnWindowAndExitsOnlyFromMain)
{
    // The default key map: Esc closes the window it is pressed in (section
    // "*") and ends the program from "Main" (section Main).
    auto Map = OpenResource("Keyboard");
    ASSERT_NE(Map, nullptr);
    UI->Keyboard->LoadFromStream(Map.get());
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/><WINDOW id=\"Preferences\" size=\"80,80\"/>"
                 "<WINDOW id=\"About\" size=\"80,80\"/><WINDOW id=\"Alert\" size=\"80,80\"/></SKIN>");
    TCounter Exit;
    Entities.SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(&Exit, &TCounter::OnRun)));
    for (const char* Id : {"Main", "Preferences", "About", "Alert"})
        UI->ShowWindowById(Id);
    // In each window other than Main, Esc hides only that window, and Exit never reaches the
    // queue.
    for (const char* Id : {"Preferences", "About", "Alert"}) {
        TSkinForm* Form = UI->GetWindow(Id)->Form.get();
        QTest::keyClick(Form, Qt::Key_Escape);
        // Lets any work posted by the key finish before the checks.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Form->isVisible()) << Id;
        EXPECT_TRUE(UI->GetWindow("Main")->Form->isVisible()) << Id;
        Entities.ProcessQueue();
        EXPECT_EQ(Exit.Runs, 0) << Id;
    }
    // Other keys still reach the map's section Main from any window.
    EXPECT_EQ(UI->CommandForKey("F10", "About"), "GUI.ShowWindow(Preferences)");
    EXPECT_EQ(UI->CommandForKey("Esc", "Main"), "Application.Exit");
    // Esc in Main queues Exit, which runs when the queue is drained.
    QTest::keyClick(UI->GetWindow("Main")->Form.get(), Qt::Key_Escape);
    Entities.ProcessQueue();
    EXPECT_EQ(Exit.Runs, 1);

    // In full screen Esc leaves full screen instead of ending the program.
    TCounter FullScreen;
    // Reads as full screen, so Esc in Main runs this command instead of Exit, and Exit stays at 1.
    Entities.SetEntity("Video.FullScreen", std::make_unique<TBaseEntity>(0, 1, 1, TEntityEvent(&FullScreen, &TCounter::OnRun)));
    UI->RunKey("Esc", "Main");
    Entities.ProcessQueue();
    EXPECT_EQ(FullScreen.Runs, 1);
    EXPECT_EQ(Exit.Runs, 1);
    Entities.SetValue("Video.FullScreen", 0);
    // Windowed again: Esc ends the program, and Exit reaches 2.
    UI->RunKey("Esc", "Main");
    Entities.ProcessQueue();
    EXPECT_EQ(FullScreen.Runs, 1);
    EXPECT_EQ(Exit.Runs, 2);
    Entities.SetEntity("Video.FullScreen", nullptr);
    Entities.SetEntity("Application.Exit", nullptr);
}

TEST_F(UIManager, AKeyRunsItsCommandOnceEvenWhenTheCommandMovesTheFocus)
{
    // F3 opens a dialog: while it is open the focus leaves the control the
    // key went to, and the same key then travels on up to the form.
    TMemoryStream Map("<Main>\r\nF3 ~ Test.Open\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"><PANEL id=\"P\" pos=\"5,5\" size=\"50,50\"/></WINDOW></SKIN>");
    UI->ShowWindowById("Main");
    TSkinForm* Form = UI->GetWindow("Main")->Form.get();
    // Made active, so the panel's setFocus becomes real focus that focusWidget reports.
    QApplication::setActiveWindow(Form);
    TVodaControl* Panel = UI->GetWindow("Main")->FindControl("P");
    Panel->setFocusPolicy(Qt::StrongFocus);
    // Clears the panel's focus while its command runs, as an opened dialog does, so the same key
    // then travels up to the form.
    struct TDialog {
        QWidget* Focused = nullptr;
        int Runs = 0;
        void OnRun(TEntityHolder*)
        {
            ++Runs;
            Focused->clearFocus();
        }
    } Dialog{Panel};
    Entities.SetEntity("Test.Open", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Dialog, &TDialog::OnRun)));
    // Three presses in a row, each expected to add exactly one run, even though the key is passed
    // on to the form after focus moves.
    for (int Press = 1; Press <= 3; ++Press) {
        Panel->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), Panel);
        QTest::keyClick(Panel, Qt::Key_F3);
        EXPECT_EQ(Dialog.Runs, Press) << "one press, one run";
    }
    // With nothing focused the form takes the key itself, once.
    QTest::keyClick(Form, Qt::Key_F3);
    EXPECT_EQ(Dialog.Runs, 4);
    Entities.SetEntity("Test.Open", nullptr);
}

// A command that opens another skin window makes a new form, which starts
// watching keys while this key is still being handed round: the key must
// still run its command once.
TEST_F(UIManager, AKeyThatOpensAWindowRunsItsCommandOnce)
{
    TMemoryStream Map("<Main>\r\nI ~ Test.Open\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/><WINDOW id=\"Info\" size=\"100,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    TSkinForm* Form = UI->GetWindow("Main")->Form.get();
    QApplication::setActiveWindow(Form);
    struct TOpen {
        TUIManager* UI;
        int Runs = 0;
        void OnRun(TEntityHolder*)
        {
            ++Runs;
            UI->ShowWindowById("Info");
        }
    } Open{UI.get()};
    Entities.SetEntity("Test.Open", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Open, &TOpen::OnRun)));
    // Presses as the window system delivers them, each with its own time.
    auto Press = [&](ulong Time) {
        // Built by hand with a timestamp, as a window-system event would carry one.
        QKeyEvent Key(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, QStringLiteral("i"));
        Key.setTimestamp(Time);
        // Delivered at once to the form, so the command has run by the next line.
        QCoreApplication::sendEvent(Form, &Key);
    };
    Press(1000);
    EXPECT_EQ(Open.Runs, 1);
    ASSERT_NE(UI->GetWindow("Info"), nullptr);
    // The next press is a key of its own.
    UI->DestroyWindow(UI->GetWindow("Info"));
    // A different timestamp from the first press, so it counts as a new key and runs the command a
    // second time.
    Press(1250);
    EXPECT_EQ(Open.Runs, 2);
    Entities.DeleteEntity("Test.Open");
}

TEST_F(UIManager, NoInternalNamesInHintsOrTitles)
{
    // Translations are given as internal name = text pairs.
    TMemoryStream Lang("GUI.HideWindow=Close window\r\nConfig.Skin=Skin\r\n");
    UI->Language->LoadFromStream(&Lang);
    TMemoryStream Map("<Main>\r\nNP3 ~ GUI.HideWindow\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    Entities.SetEntity("Application.Title", std::make_unique<TStringEntity>("Valmora Media Player 1.0"));
    LoadUserSkin(
        "<SKIN><WINDOW id=\"Main\" size=\"200,100\">"
        "<PANEL id=\"List\" size=\"20,20\" Link=\"PlayList\"/><BUTTON id=\"Close\" pos=\"30,0\" size=\"20,20\" Link=\"GUI.HideWindow\"/>"
        "</WINDOW><WINDOW id=\"Prefs\" size=\"80,80\"><TEXT id=\"Caption\" Caption=\"Config.Skin\" Text=\"Skin!\" size=\"50,14\"/></WINDOW>"
        "<WINDOW id=\"Bare\" size=\"80,80\"/></SKIN>");
    UI->ShowWindowById("Main");
    TSkinWindow* Main = UI->GetWindow("Main");
    EXPECT_EQ(Main->FindControl("List")->HintText(), "");  // not "<PlayList>"
    // The hint is the translated command followed by the bound key's display name: NP3 is shown as
    // "Num 3".
    EXPECT_EQ(Main->FindControl("Close")->HintText(), "Close window (Num 3)");
    // Main's title is the Application.Title text.
    EXPECT_EQ(Main->Form->windowTitle(), "Valmora Media Player 1.0");
    UI->ShowWindowById("Prefs");
    // Prefs takes its title from its TEXT's Caption key, translated to "Skin" rather than "Skin!".
    EXPECT_EQ(UI->GetWindow("Prefs")->Form->windowTitle(), "Skin");
    UI->ShowWindowById("Bare");
    // With no caption to use, the title falls back to the application name.
    EXPECT_EQ(UI->GetWindow("Bare")->Form->windowTitle(), QCoreApplication::applicationName());
    Entities.SetText("Application.Title", "Song - Valmora");
    // Titles are refreshed only by this call after the title text changes.
    UI->UpdateWindowTitles();
    EXPECT_EQ(Main->Form->windowTitle(), "Song - Valmora");
    Entities.SetEntity("Application.Title", nullptr);
}

TEST_F(UIManager, ALanguageSwitchReachesTheSkinTextsAtOnce)
{
    TMemoryStream English("Config.Window=Window\r\n");
    UI->Language->LoadFromStream(&English);
    LoadUserSkin("<SKIN><WINDOW id=\"Prefs\" size=\"200,100\">"
                 "<TEXT id=\"Caption\" Caption=\"Config.Window\" Text=\"Window\" size=\"80,14\"/>"
                 "<TEXT id=\"Plain\" pos=\"0,20\" Text=\"As written\" size=\"80,14\"/>"
                 "<TEXT id=\"Missing\" pos=\"0,40\" Caption=\"No.Such.Key\" Text=\"Fallback\" size=\"80,14\"/>"
                 "</WINDOW></SKIN>");
    UI->ShowWindowById("Prefs");
    TSkinWindow* Prefs = UI->GetWindow("Prefs");
    // TEXT elements are read back as TVodaText to reach their Text field.
    auto TextOf = [&](const char* Id) { return dynamic_cast<TVodaText*>(Prefs->FindControl(Id))->Text; };
    EXPECT_EQ(TextOf("Caption"), "Window");
    EXPECT_EQ(Prefs->Form->windowTitle(), "Window");
    TMemoryStream Russian("Config.Window=\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE\r\n");
    UI->Language->LoadFromStream(&Russian);
    // Loading a new language alone does not refresh the skin; this call applies it to open
    // windows.
    UI->LanguageChanged();
    EXPECT_EQ(TextOf("Caption"), "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE");
    // Plain has no Caption key, so its Text stays as written.
    EXPECT_EQ(TextOf("Plain"), "As written");
    // No.Such.Key has no translation, so the Text attribute stays.
    EXPECT_EQ(TextOf("Missing"), "Fallback");
    // Compared as std::string, because the expected value is given as UTF-8 bytes.
    EXPECT_EQ(Prefs->Form->windowTitle().toStdString(), "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE");
}

TEST_F(UIManager, ASkinChangeKeepsTheMainWindowWhereItStands)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    UI->GetWindow("Main")->Form->move(40, 30);
    // The new skin is resizable (Resizer) and larger; its size is used, but the old position is
    // kept.
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"260,120\" Resizer=\"4\"/></SKIN>");
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->GetWindow("Main")->Form->pos(), QPoint(40, 30));
    EXPECT_EQ(UI->GetWindow("Main")->Form->size(), QSize(260, 120));  // the new skin's size
    // A place from the last run: the size too for a resizable window, and
    // back on the screen when it lies off every screen.
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"260,120\" Resizer=\"4\"/></SKIN>");
    // A stored place from the last run, set before the window exists; the Resizer window takes
    // both the size 300x150 and the position.
    UI->PlaceMainWindow(QPoint(50, 60), QSize(300, 150));
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->MainGeometry(), QRect(50, 60, 300, 150));
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"260,120\"/></SKIN>");
    // Lies off every screen, and this skin has no Resizer attribute.
    UI->PlaceMainWindow(QPoint(-5000, 9000), QSize(300, 150));
    UI->ShowWindowById("Main");
    const QRect Placed = *UI->MainGeometry();
    EXPECT_EQ(Placed.size(), QSize(260, 120));  // not resizable: the skin's size
    // The window was moved into the primary screen's available area.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(Placed)) << Placed.x() << "," << Placed.y();
}

TEST_F(UIManager, AButtonMayReplaceTheSkinOfItsOwnWindow)
{
    const std::string Description =
        "<SKIN><WINDOW id=\"Main\" size=\"120,60\"><BUTTON id=\"Reload\" pos=\"0,0\" size=\"40,40\" link=\"Test.Reload\"/></WINDOW></SKIN>";
    struct TReload {
        std::function<void()> Action;
        int Runs = 0;
        void OnRun(TEntityHolder*)
        {
            ++Runs;
            Action();
        }
    } Reload{[this, &Description] {
        LoadUserSkin(Description);  // destroys the window the click came from
        UI->ShowWindowById("Main");
    }};
    Entities.SetEntity("Test.Reload", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Reload, &TReload::OnRun)));
    LoadUserSkin(Description);
    UI->ShowWindowById("Main");
    TVodaControl* Button = UI->GetWindow("Main")->FindControl("Reload");
    ASSERT_NE(Button, nullptr);
    // The pointer is moved onto the button before it is clicked.
    QTest::mouseMove(Button, QPoint(10, 10));
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(10, 10));
    // Lets the command run, and the old window be replaced, before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(Reload.Runs, 1);
    ASSERT_NE(UI->GetWindow("Main"), nullptr);
    // A different control pointer, so the window was rebuilt by the reload its own button started.
    EXPECT_NE(UI->GetWindow("Main")->FindControl("Reload"), Button);  // a new window
    Entities.DeleteEntity("Test.Reload");
}

TEST_F(UIManager, GuiCommandsAreRemovedWithTheManager)
{
    // Only the manager goes; Entities stays, so its holders can be inspected.
    UI.reset();
    for (const char* Name : {"GUI.ToggleControl", "GUI.ShowWindow", "GUI.HideWindow", "GUI.Minimize", "GUI.Maximize",
                             "GUI.TrayHint", "GUI.StayOnTop", "System.SupressScreenSaver", "Application.RunMacros",
                             "Application.Menu", "Application.MenuOSD", "Menu.Up", "Menu.Down", "Menu.Left",
                             "Menu.Right", "Menu.Select"})
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}

TEST(RouteKey, OnePressOneAction)
{
    struct TCase {
        const char* What;
        TKeyPress Press;
        TKeyTarget Target;
    };
    // Bound, Confirm, TextField, Dialog, HasDefaultButton
    const TCase Cases[] = {
        {"a bound key in the main window", {true, false, false, false, false}, TKeyTarget::KeyMap},
        {"Down in the focused playlist (the map lowers the volume)", {true, false, false, false, false},
         TKeyTarget::KeyMap},
        {"a key the map leaves free goes to the control", {false, false, false, false, false}, TKeyTarget::Control},
        {"Enter in the main window (full screen)", {true, true, false, false, false}, TKeyTarget::KeyMap},
        {"Enter in an alert presses OK", {false, true, false, true, true}, TKeyTarget::DefaultButton},
        {"Enter in a dialog without a default button", {false, true, false, true, false}, TKeyTarget::Control},
        {"Esc in an alert closes it", {true, false, false, true, true}, TKeyTarget::KeyMap},
        {"a letter in an alert stays in it", {false, false, false, true, true}, TKeyTarget::Control},
        {"typing in a field keeps every key", {true, false, true, false, false}, TKeyTarget::Control},
        {"Enter in a field of a dialog", {false, true, true, true, true}, TKeyTarget::Control},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(RouteKey(C.Press), C.Target) << C.What;
}

// The keys a user reported acting twice or in the wrong window: Enter on an
// alert switched to full screen, "i" opened Info, and Down in the focused
// playlist lowered the volume and moved the selection.
TEST_F(UIManager, AKeyDoesOneThingInTheWindowThatHasIt)
{
    TMemoryStream Map("<*>\r\nEsc ~ GUI.HideWindow\r\n<Main>\r\nEnter ~ Test.FullScreen\r\nI ~ Test.Info\r\n"
                      "Down ~ Test.VolumeDown\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"><PANEL id=\"P\" pos=\"5,5\" size=\"50,50\"/></WINDOW>"
                 "<WINDOW id=\"Alert\" size=\"200,100\"><PANEL id=\"Body\" pos=\"5,5\" size=\"50,50\"/>"
                 "<BUTTON id=\"OK\" pos=\"100,60\" size=\"40,20\" Link=\"GUI.HideWindow\"/></WINDOW></SKIN>");
    TCounter FullScreen, Info, VolumeDown;
    Entities.SetEntity("Test.FullScreen", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&FullScreen, &TCounter::OnRun)));
    Entities.SetEntity("Test.Info", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Info, &TCounter::OnRun)));
    Entities.SetEntity("Test.VolumeDown", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&VolumeDown, &TCounter::OnRun)));

    // A control that records what reaches it, as the playlist grid moves its
    // row on Down.
    struct TKeyRecorder : QObject {
        std::vector<int> Keys;
        // Returns false, so the panel still receives every key; the filter only records them.
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::KeyPress)
                Keys.push_back(static_cast<QKeyEvent*>(Event)->key());
            return false;
        }
    };
    UI->ShowWindowById("Main");
    TVodaControl* Panel = UI->GetWindow("Main")->FindControl("P");
    Panel->setFocusPolicy(Qt::StrongFocus);
    QApplication::setActiveWindow(UI->GetWindow("Main")->Form.get());
    Panel->setFocus();
    TKeyRecorder Grid;
    Panel->installEventFilter(&Grid);
    // Down is bound, so it runs VolumeDown and never reaches the panel; X is unbound, so only the
    // panel sees it.
    QTest::keyClick(Panel, Qt::Key_Down);
    QTest::keyClick(Panel, Qt::Key_X);
    EXPECT_EQ(VolumeDown.Runs, 1);
    EXPECT_EQ(Grid.Keys, std::vector<int>{Qt::Key_X}) << "a bound key is the map's alone; a free one the control's";

    UI->ShowWindowById("Alert");
    TSkinWindow* Alert = UI->GetWindow("Alert");
    // Alert is treated as a dialog and Main is not, which decides how the keys below are routed.
    ASSERT_TRUE(UI->IsDialog("Alert"));
    EXPECT_FALSE(UI->IsDialog("Main"));
    TVodaControl* Body = Alert->FindControl("Body");
    Body->setFocusPolicy(Qt::StrongFocus);
    QApplication::setActiveWindow(Alert->Form.get());
    Body->setFocus();
    QTest::keyClick(Body, Qt::Key_I);
    EXPECT_EQ(Info.Runs, 0) << "keys typed into a dialog stay in it";
    EXPECT_TRUE(Alert->Form->isVisible());
    // Enter is not bound in Alert, so it presses OK; OK's link hides the alert, and
    // Test.FullScreen stays at 0.
    QTest::keyClick(Body, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(FullScreen.Runs, 0);
    EXPECT_FALSE(Alert->Form->isVisible()) << "Enter pressed the alert's OK";
    for (const char* Name : {"Test.FullScreen", "Test.Info", "Test.VolumeDown"})
        Entities.SetEntity(Name, nullptr);
}

// The menu window leads to other windows: one opened from it takes its
// place, one opened from elsewhere leaves it be.
TEST_F(UIManager, AWindowOpenedFromTheMenuWindowClosesIt)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/><WINDOW id=\"Menu\" size=\"100,100\">"
                 "<BUTTON id=\"Prefs\" pos=\"10,10\" size=\"40,20\" Link=\"GUI.ShowWindow(About)\"/></WINDOW>"
                 "<WINDOW id=\"About\" size=\"100,80\"/></SKIN>");
    UI->ShowWindowById("Main");
    UI->ShowWindowById("Menu");
    TSkinForm* Menu = UI->GetWindow("Menu")->Form.get();
    // A click in Main first, so the next window opens from outside the menu window.
    QTest::mouseClick(UI->GetWindow("Main")->Form.get(), Qt::LeftButton, {}, QPoint(5, 5));
    UI->ShowWindowById("About");
    EXPECT_TRUE(Menu->isVisible()) << "opened from elsewhere";
    // The button in the menu window opens About, which is already shown, and still closes the menu
    // window.
    QTest::mouseClick(UI->GetWindow("Menu")->FindControl("Prefs"), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Menu->isVisible());
    EXPECT_TRUE(UI->GetWindow("About")->Form->isVisible());
}
