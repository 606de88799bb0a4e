#include "UIManager.h"
#include "../SkinTestUtil.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

namespace {

// A command that counts its runs.
struct TCounter {
    int Runs = 0;
    void OnRun(TEntityHolder*) { ++Runs; }
};

// The UI manager with a user skin and a stand-in for the built-in one.
class UIManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        UI = std::make_unique<TUIManager>(&Entities);
        TMemPack Default;
        Default.Add("interface.xml",
                    "<SKIN><WINDOW id=\"About\" size=\"120,80\"/><WINDOW id=\"Main\" size=\"50,50\"/></SKIN>");
        UI->DefaultSkin->LoadFromPack(&Default);
    }
    void TearDown() override { UI.reset(); }

    void LoadUserSkin(const std::string& Description, std::map<std::string, std::string> Files = {})
    {
        TMemPack Pack;
        Pack.Add("interface.xml", Description);
        for (auto& [Name, Bytes] : Files)
            Pack.Add(Name, Bytes);
        UI->LoadSkin(&Pack);
    }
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
    Entities.Execute("GUI.ShowWindow(About)");
    TSkinWindow* About = UI->GetWindow("About");
    ASSERT_NE(About, nullptr);
    EXPECT_EQ(About->Form->size(), QSize(120, 80));
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->GetWindow("Main")->Form->size(), QSize(200, 100));  // the user skin's own
    UI->ShowWindowById("Nowhere");  // in neither skin: nothing
    EXPECT_EQ(LiveWindows(), 2);
}

TEST_F(UIManager, ShowTwiceCreatesOnceAndHiddenWindowsAreReused)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    TSkinWindow* First = UI->GetWindow("Main");
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->Windows.size(), 1u);
    Entities.Execute("GUI.HideWindow(Main)");
    EXPECT_FALSE(First->Form->isVisible());
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->GetWindow("Main"), First);
    EXPECT_TRUE(First->Form->isVisible());
    EXPECT_EQ(UI->GetWindow("main"), nullptr);  // window ids are case-sensitive
}

TEST_F(UIManager, SkinChangeDestroysWindowsAndLeavesEmptySlots)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"300,100\"/></SKIN>");
    EXPECT_EQ(LiveWindows(), 0);
    UI->ShowWindowById("Main");
    EXPECT_EQ(UI->GetWindow("Main")->Form->size(), QSize(300, 100));
    EXPECT_TRUE(UI->CanCreateWindow("Main"));
    EXPECT_FALSE(UI->CanCreateWindow("Alert"));
    EXPECT_EQ(LiveWindows(), 1);  // the probe's window is gone again
}

TEST_F(UIManager, ToggleControlFlipsAPanelOfMain)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"><PANEL id=\"PLPanel\" size=\"50,50\"/></WINDOW></SKIN>");
    UI->ShowWindowById("Main");
    TVodaControl* Panel = UI->GetWindow("Main")->FindControl("plpanel");
    ASSERT_NE(Panel, nullptr);
    EXPECT_TRUE(Panel->IsShown());
    Entities.Execute("GUI.ToggleControl(PLPanel)");
    EXPECT_FALSE(Panel->IsShown());
    Entities.Execute("GUI.ToggleControl(PLPanel)");
    EXPECT_TRUE(Panel->IsShown());
}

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
    QImage Green(4, 4, QImage::Format_RGB32);
    Green.fill(qRgb(0, 200, 0));
    LoadUserSkin(
        "<SKIN><IMAGE id=\"Img\" file=\"g.bmp\"/>"
        "<WINDOW id=\"Main\" size=\"40,40\"><EDIT id=\"E\" size=\"4,4\" BG=\"Img\"/></WINDOW></SKIN>",
        {{"g.bmp", EncodeImage(Green)}});
    UI->ShowWindowById("Main");
    TVodaControl* Edit = UI->GetWindow("Main")->FindControl("E");
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->grab().toImage().pixel(1, 1), qRgb(0, 200, 0));
}

TEST_F(UIManager, ExitKeyRunsFromTheQueueOtherKeysAtOnce)
{
    TMemoryStream Map("<Main>\r\nEsc ~ Application.Exit\r\nSpace ~ Test.Now\r\n");
    UI->Keyboard->LoadFromStream(&Map);
    TCounter Exit, Now;
    Entities.SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(&Exit, &TCounter::OnRun)));
    Entities.SetEntity("Test.Now", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Now, &TCounter::OnRun)));
    UI->RunKey("Esc");
    UI->RunKey("Space");
    EXPECT_EQ(Exit.Runs, 0);
    EXPECT_EQ(Now.Runs, 1);
    Entities.ProcessQueue();
    EXPECT_EQ(Exit.Runs, 1);
    UI->RunKey("Unbound");  // executes the empty link: nothing
}

TEST_F(UIManager, StayOnTopTogglesAndNotifies)
{
    LoadUserSkin("<SKIN><WINDOW id=\"Main\" size=\"200,100\"/></SKIN>");
    UI->ShowWindowById("Main");
    Entities.Execute("GUI.StayOnTop");
    EXPECT_EQ(Entities.GetValue("GUI.StayOnTop"), 1);
    EXPECT_TRUE(UI->GetWindow("Main")->Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(UI->GetWindow("Main")->Form->isVisible());
    Entities.Execute("GUI.StayOnTop");
    EXPECT_EQ(Entities.GetValue("GUI.StayOnTop"), 0);
    EXPECT_FALSE(UI->GetWindow("Main")->Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(UIManager, MacrosRunFromTheCurrentSkinThenTheDefault)
{
    TCounter A, B;
    Entities.SetEntity("Test.A", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&A, &TCounter::OnRun)));
    Entities.SetEntity("Test.B", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&B, &TCounter::OnRun)));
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
    UI->SetTrayIcon(true);
    Entities.Execute("GUI.Minimize");
    EXPECT_TRUE(UI->Minimized());
    EXPECT_FALSE(Form->isVisible());  // out of the task bar
    EXPECT_EQ(Form->windowTitle(), "Valmora - Song");
    UI->Restore();
    EXPECT_FALSE(UI->Minimized());
    EXPECT_TRUE(Form->isVisible());
    UI->SetTrayIcon(false);
    Entities.SetEntity("Application.Title", nullptr);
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
    QTest::mouseMove(Button, QPoint(10, 10));
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(Reload.Runs, 1);
    ASSERT_NE(UI->GetWindow("Main"), nullptr);
    EXPECT_NE(UI->GetWindow("Main")->FindControl("Reload"), Button);  // a new window
    Entities.DeleteEntity("Test.Reload");
}

TEST_F(UIManager, GuiCommandsAreRemovedWithTheManager)
{
    UI.reset();
    for (const char* Name : {"GUI.ToggleControl", "GUI.ShowWindow", "GUI.HideWindow", "GUI.Minimize", "GUI.Maximize",
                             "GUI.TrayHint", "GUI.StayOnTop", "System.SupressScreenSaver", "Application.RunMacros"})
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}
