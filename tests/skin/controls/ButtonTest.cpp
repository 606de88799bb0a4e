// Buttons and shift buttons: faces for every state, press and release with
// real pointer events, the hover fade, and the modifier faces.
#include "ControlsTestUtil.h"

namespace {

// Each state owns four faces starting at State * 4: a disabled button takes the fourth, otherwise
// hover and press each add one. State 1 hovered and pressed gives 4 + 1 + 1 = 6; state 2 disabled
// gives 8 + 3 = 11; pressed without hover gives 1. A negative state and 0x40000000, whose four
// times does not fit in an int, both expect -1.
TEST(ButtonFaceIndex, FourFacesPerStateWithHoverAndPressAddingUp)
{
    // One row of the table: the button's inputs and the face index expected from them.
    struct TCase {
        int State;
        bool Enabled, Hover, Pressed;
        int Index;
    };
    const TCase Cases[] = {
        {0, true, false, false, 0}, {0, true, true, false, 1},  {0, true, true, true, 2},
        {0, true, false, true, 1},  {0, false, true, true, 3},  {1, true, false, false, 4},
        {1, true, true, false, 5},  {1, true, true, true, 6},   {1, false, false, false, 7},
        {2, false, true, false, 11}, {-1, true, false, false, -1},
        {0x40000000, true, false, false, -1},  // beyond any area: the placeholder
    };
    // The failure message lists every input, so a wrong row can be found in the table.
    for (const TCase& C : Cases)
        EXPECT_EQ(ButtonFaceIndex(C.State, C.Enabled, C.Hover, C.Pressed), C.Index)
            << "state " << C.State << " enabled " << C.Enabled << " hover " << C.Hover << " pressed " << C.Pressed;
}

// Choice 0 is the plain pair, 1 Shift, 2 Ctrl and 3 Alt; Given[i] says whether the skin supplied
// pair i. The held modifiers are taken in the order Shift, Ctrl, Alt, and each one whose pair is
// given overrides the one before. With Shift and Ctrl held the choice is 2; with Shift and Alt
// held but no Alt pair it stays 1; Meta alone counts for nothing.
TEST(ShiftChoice, LastHeldModifierWithAPairWins)
{
    // Every pair given, so only the held keys decide.
    const std::array<bool, 4> All{true, true, true, true};
    struct TCase {
        Qt::KeyboardModifiers Held;
        std::array<bool, 4> Given;
        int Choice;
    };
    const TCase Cases[] = {
        {{}, All, 0},
        {Qt::ShiftModifier, All, 1},
        {Qt::ControlModifier, All, 2},
        {Qt::AltModifier, All, 3},
        {Qt::ShiftModifier | Qt::ControlModifier, All, 2},
        {Qt::ControlModifier | Qt::AltModifier, All, 3},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, All, 3},
        // A modifier the skin gave nothing for leaves the choice as it was.
        {Qt::ShiftModifier | Qt::AltModifier, {true, true, true, false}, 1},
        {Qt::ControlModifier, {true, true, false, true}, 0},
        {Qt::MetaModifier, All, 0},
    };
    // toInt prints the modifier flags as a number, since the flags type has no stream output here.
    for (const TCase& C : Cases)
        EXPECT_EQ(ShiftChoice(C.Held, C.Given), C.Choice) << C.Held.toInt();
}

// Buttons built from a real skin, driven through the window with the pointer helpers of
// ControlsTest.
class ButtonTest : public ControlsTest {
protected:
    // A two-state toggle "Test.Toggle" (value 1) on a 20 x 20 button whose
    // eight frames are coloured FrameColor(0..7); a plain panel beside it.
    TVodaButton* BuildToggle(int64_t Value = 1)
    {
        AddImage("faces.bmp", FrameStrip(8, 20, 20));
        // The recorder is the entity's execute handler, so every executed link lands in
        // Recorder.Calls. Value sets the starting state: 1 by default, 0 for the fade tests.
        Toggle = AddValue("Test.Toggle", 0, Value, 1, Recorder.Event());
        // B carries an argument in its link and Other does not; both take their 20 x 20 size from
        // the face area, as the first test checks.
        Build(R"X(<SKIN>
            <IMAGE id="Btn" file="faces.bmp"><AREA id="Toggle" repeat="1,8" size="20,20"/></IMAGE>
            <PANEL id="Root" pos="0,0" size="120,60">
              <BUTTON id="B" pos="10,10" BG="Btn.Toggle" link="Test.Toggle(On)"/>
              <BUTTON id="Other" pos="60,10" BG="Btn.Toggle" link="Test.Toggle"/>
            </PANEL></SKIN>)X");
        return Find<TVodaButton>("B");
    }

    // The middle of a 20 x 20 face: a single colour per frame, so the pixel names the face shown.
    QRgb Face(TVodaButton* Button) { return PixelOf(Button, QPoint(10, 10)); }

    TRecorder Recorder;
    TBaseEntity* Toggle = nullptr;
};

// Value 1 selects state 1, so the faces run from frame 4 (normal) through 5 (hover) and 6
// (pressed) to 7 (disabled).
TEST_F(ButtonTest, TwoStateToggleShowsFramesFourToSeven)
{
    TVodaButton* Button = BuildToggle();
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->State, 1);
    EXPECT_EQ(Button->size(), QSize(20, 20));
    EXPECT_EQ(Face(Button), FrameColor(4));

    MoveTo(Button, QPoint(5, 5));
    EXPECT_TRUE(Button->Hover());
    EXPECT_EQ(Face(Button), FrameColor(5));

    Press(Button, QPoint(5, 5));
    EXPECT_TRUE(Button->Pressed);
    EXPECT_EQ(Face(Button), FrameColor(6));
    Release(Button, QPoint(5, 5));
    EXPECT_EQ(Face(Button), FrameColor(5));

    // Detaching the entity disables the button, and a disabled button shows the fourth face of its
    // state: 4 + 3 = 7.
    Entities.SetEntity("Test.Toggle", nullptr);
    EXPECT_FALSE(Button->isEnabled());
    EXPECT_EQ(Face(Button), FrameColor(7));
    Entities.SetEntity("Test.Toggle", Toggle);
    Toggle->Value = 0;
    // The new value reaches the button only through the notification; the pointer never left, so
    // state 0 shows its hover face 0 + 1 = 1.
    Entities.Notify("Test.Toggle");
    EXPECT_EQ(Button->State, 0);
    EXPECT_EQ(Face(Button), FrameColor(1));  // still under the pointer
}

TEST_F(ButtonTest, ReleaseOverTheButtonExecutesTheWholeLinkOnce)
{
    TVodaButton* Button = BuildToggle();
    MoveTo(Button, QPoint(5, 5));
    Press(Button, QPoint(5, 5));
    EXPECT_TRUE(Recorder.Calls.empty());  // nothing before the release
    // The release lands at a different point from the press but still on the button, which is
    // enough.
    Release(Button, QPoint(6, 6));
    // Toggle is a value entity, so the recorder writes the holder's name alone, without any
    // argument text.
    EXPECT_EQ(Recorder.Calls, std::vector<std::string>{"Test.Toggle"});
    EXPECT_FALSE(Button->Pressed);
    // Other buttons do nothing; a right click executes nothing.
    Press(Button, QPoint(5, 5), Qt::RightButton);
    Release(Button, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(Recorder.Calls.size(), 1u);
}

// A press survives only while the pointer stays on the button; leaving cancels it for good, even
// if the button is still held when the pointer comes back.
TEST_F(ButtonTest, PressMovedOffAndReleasedExecutesNothing)
{
    TVodaButton* Button = BuildToggle();
    MoveTo(Button, QPoint(5, 5));
    Press(Button, QPoint(5, 5));
    ASSERT_TRUE(Button->Pressed);
    // The pointer leaves with the button held: the press is cancelled at
    // once and no fade starts.
    MoveTo(Button, QPoint(40, 5));
    EXPECT_FALSE(Button->Hover());
    EXPECT_FALSE(Button->Pressed);
    EXPECT_FALSE(Button->Fading());
    // The normal face of state 1 at once, with no blend from the hover face.
    EXPECT_EQ(Face(Button), FrameColor(4));
    // Back over the button, still held: hover face, not pressed.
    MoveTo(Button, QPoint(5, 5));
    EXPECT_TRUE(Button->Hover());
    EXPECT_FALSE(Button->Pressed);
    EXPECT_EQ(Face(Button), FrameColor(5));
    MoveTo(Button, QPoint(40, 5));
    Release(Button, QPoint(40, 5));
    EXPECT_TRUE(Recorder.Calls.empty());
    // Released off the button, hover does not stick.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Button->Hover());
    // Released back over it without a fresh press: nothing either.
    MoveTo(Button, QPoint(5, 5));
    Press(Button, QPoint(5, 5));
    // Moving off cancels this press, so the release back over the button below has nothing to
    // complete.
    MoveTo(Button, QPoint(-3, 5));
    MoveTo(Button, QPoint(5, 5));
    Release(Button, QPoint(5, 5));
    EXPECT_TRUE(Recorder.Calls.empty());
}

// The release's own position decides; no motion event has to report that the pointer left.
TEST_F(ButtonTest, ReleaseJumpingOffTheButtonExecutesNothing)
{
    TVodaButton* Button = BuildToggle();
    MoveTo(Button, QPoint(5, 5));
    Press(Button, QPoint(5, 5));
    Release(Button, QPoint(80, 30));  // no move in between
    EXPECT_TRUE(Recorder.Calls.empty());
    EXPECT_FALSE(Button->Pressed);
    EXPECT_FALSE(Button->Hover());
}

// With the entity gone, the press is refused and the button stays on the disabled face of state 1.
TEST_F(ButtonTest, DisabledButtonIgnoresClicks)
{
    TVodaButton* Button = BuildToggle();
    Entities.SetEntity("Test.Toggle", nullptr);
    MoveTo(Button, QPoint(5, 5));
    Press(Button, QPoint(5, 5));
    Release(Button, QPoint(5, 5));
    EXPECT_FALSE(Button->Pressed);
    EXPECT_TRUE(Recorder.Calls.empty());
    EXPECT_EQ(Face(Button), FrameColor(7));
}

// Paints of one button: the fade level each paint saw.
class TFadeProbe : public TVodaButton {
public:
    using TVodaButton::TVodaButton;
    // One entry per paint, in order, holding the fade level the paint started from.
    std::vector<int> Levels;
    bool ManualTicks = false;  // the test steps the fade itself

protected:
    // Records the level before the base class paints, so a grab that paints once adds exactly one
    // entry.
    void Paint(QPainter& Canvas) override
    {
        Levels.push_back(Fade);
        TVodaButton::Paint(Canvas);
    }
    // When ManualTicks is set, timer events never reach the button, and the fade moves only when
    // the test calls FadeTick.
    void timerEvent(QTimerEvent* Event) override
    {
        if (!ManualTicks)
            TVodaButton::timerEvent(Event);
    }
};

// A second button, the probe, built from the same description as B, so its paints and fade levels
// can be recorded.
class FadeTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        // Value 0, so the probe's normal face is frame 0 and its hover face frame 1.
        BuildToggle(0);
        Probe = new TFadeProbe(Root.get());
        // Resources must be set before LoadFromXML, because loading resolves the BG image through
        // them.
        Probe->Resources = Resources.get();
        // Children[0] of the skin is the IMAGE and Children[1] the PANEL; the panel's first child
        // is button B.
        Probe->LoadFromXML(*Tree->Root()->Children[1]->Children[0]);
        // Below B, which covers y 10 to 30, and inside the 60-pixel-high panel.
        Probe->move(10, 35);
        Probe->show();
        QCoreApplication::processEvents();
    }
    TFadeProbe* Probe = nullptr;
};

// The fade starts at 255 and loses 25 per step until 30; the next step would give 5 and lands on 0
// instead. That is ten levels and the final 0, eleven paints in all.
TEST_F(FadeTest, LeavingFadesTheHoverFaceOutInElevenPaints)
{
    Probe->ManualTicks = true;
    MoveTo(Probe, QPoint(5, 5));
    ASSERT_TRUE(Probe->Hover());
    MoveTo(Probe, QPoint(50, 5));  // onto the panel
    ASSERT_FALSE(Probe->Hover());
    ASSERT_TRUE(Probe->Fading());
    // Each step paints once: the hover face first, the normal face last.
    Probe->Levels.clear();
    std::vector<QRgb> Shown;
    // Twenty steps is only a bound: the loop ends as soon as the fade reports that it has stopped.
    for (int Steps = 0; Steps < 20; ++Steps) {
        // The grab paints the probe, which adds that paint's level to Levels.
        Shown.push_back(PixelOf(Probe, QPoint(3, 3)));
        if (!Probe->Fading())
            break;
        Probe->FadeTick();
    }
    const std::vector<int> Expected{255, 230, 205, 180, 155, 130, 105, 80, 55, 30, 0};
    EXPECT_EQ(Probe->Levels, Expected);
    ASSERT_EQ(Shown.size(), Expected.size());
    EXPECT_EQ(Shown.front(), FrameColor(1));
    EXPECT_EQ(Shown.back(), FrameColor(0));
    // Every step moves the red channel from the hover face toward the normal one.
    for (size_t I = 1; I < Shown.size(); ++I)
        EXPECT_LE(qRed(Shown[I]), qRed(Shown[I - 1]));
}

// With red 20 normal and 45 hover, 20 + 25 * 128 / 255 = 20 + 12 = 32. Green goes from 200 to 185:
// -15 * 128 / 255 truncates to -7, giving 193.
TEST_F(FadeTest, BlendMixesTheTwoFaces)
{
    Probe->Fade = 128;
    const QRgb Mixed = PixelOf(Probe, QPoint(3, 3));
    const QRgb Normal = FrameColor(0), HoverFace = FrameColor(1);
    EXPECT_EQ(qRed(Mixed), qRed(Normal) + (qRed(HoverFace) - qRed(Normal)) * 128 / 255);
    EXPECT_EQ(qGreen(Mixed), qGreen(Normal) + (qGreen(HoverFace) - qGreen(Normal)) * 128 / 255);
    // Back to no blend, so nothing after this check sees a half-faded face.
    Probe->Fade = 0;
}

TEST_F(FadeTest, FadeRunsOnItsOwnTimerAndStops)
{
    MoveTo(Probe, QPoint(5, 5));
    QCoreApplication::processEvents();
    Probe->Levels.clear();
    MoveTo(Probe, QPoint(50, 5));
    // Ten steps of 20 ms; waiting three times as long leaves plenty of room.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Probe->Fading(); }, 1000));
    // Gives paints that were still queued when the fade stopped time to land in Levels.
    QTest::qWait(60);
    ASSERT_FALSE(Probe->Levels.empty());
    // A busy machine may merge paints, but never more than eleven, always
    // falling, and the last one shows the normal face.
    EXPECT_LE(Probe->Levels.size(), 11u);
    // Sorted when read from the back means the levels never rise from one paint to the next.
    EXPECT_TRUE(std::is_sorted(Probe->Levels.rbegin(), Probe->Levels.rend()));
    EXPECT_EQ(Probe->Levels.back(), 0);
    EXPECT_EQ(Probe->Fade, 0);
}

TEST_F(FadeTest, ReenteringStopsTheFadeAtOnce)
{
    MoveTo(Probe, QPoint(5, 5));
    MoveTo(Probe, QPoint(50, 5));
    Probe->FadeTick();
    Probe->FadeTick();
    // Two steps from 255: 255 - 25 - 25 = 205.
    ASSERT_EQ(Probe->Fade, 205);
    MoveTo(Probe, QPoint(5, 5));
    EXPECT_FALSE(Probe->Fading());
    // Re-entering drops the fade to 0 rather than carrying it on, and the hover face shows in
    // full.
    EXPECT_EQ(Probe->Fade, 0);
    EXPECT_EQ(PixelOf(Probe, QPoint(3, 3)), FrameColor(1));
}

TEST_F(FadeTest, NoFadeWhenDisabledOrSwitchedOff)
{
    Probe->FadeEnabled = false;
    MoveTo(Probe, QPoint(5, 5));
    MoveTo(Probe, QPoint(50, 5));
    EXPECT_FALSE(Probe->Fading());
    Probe->FadeEnabled = true;
    MoveTo(Probe, QPoint(5, 5));
    MoveTo(Probe, QPoint(50, 5));
    ASSERT_TRUE(Probe->Fading());
    // Losing the entity mid-fade shows the disabled face, not a blend.
    Entities.SetEntity("Test.Toggle", nullptr);
    EXPECT_FALSE(Probe->Fading());
    EXPECT_EQ(PixelOf(Probe, QPoint(3, 3)), FrameColor(3));
}

TEST_F(ButtonTest, HoverEndsWhenThePointerLeavesTheWindowOrTheButtonHides)
{
    TVodaButton* Button = BuildToggle();
    MoveTo(Button, QPoint(5, 5));
    ASSERT_TRUE(Button->Hover());
    LeaveWindow();
    EXPECT_FALSE(Button->Hover());
    MoveTo(Button, QPoint(5, 5));
    ASSERT_TRUE(Button->Hover());
    // Hiding the button counts as the pointer leaving it.
    Button->hide();
    EXPECT_FALSE(Button->Hover());
}

// Shift buttons read the held modifiers from a test-controlled source and switch their face and
// link only when System.Timer changes.
class ShiftButtonTest : public ControlsTest {
protected:
    TVodaShiftButton* BuildShift(const std::string& Attributes)
    {
        // Four frames 21 rows apart: Plain reads all four as its state faces, while Shift (y 21),
        // Ctrl (y 42) and Alt (y 63) each cover exactly one of frames 1, 2 and 3.
        AddImage("faces.bmp", FrameStrip(4, 20, 20));
        Clock = AddValue("System.Timer", 0, 0, 0);
        // Bound through "link", this holder decides whether the button is enabled.
        AddValue("Test.Enable", 0, 0, 0);
        for (const char* Name : {"Cmd.Plain", "Cmd.Shift", "Cmd.Ctrl", "Cmd.Alt"})
            AddText(Name, "", Recorder.Event());
        Build(R"X(<SKIN>
            <IMAGE id="F" file="faces.bmp">
              <AREA id="Plain" pos="0,0" size="20,20" repeat="1,4"/>
              <AREA id="Shift" pos="0,21" size="20,20"/><AREA id="Ctrl" pos="0,42" size="20,20"/>
              <AREA id="Alt" pos="0,63" size="20,20"/>
            </IMAGE>
            <PANEL id="Root" pos="0,0" size="60,40">
              <SHIFTBUTTON id="S" name="Play" pos="5,5" size="20,20" BG="F.Plain" link="Test.Enable" )X" +
              Attributes + R"X(/>
            </PANEL></SKIN>)X");
        auto* Button = Find<TVodaShiftButton>("S");
        // The test's Held field stands in for the keyboard.
        Button->ModifierSource = [this] { return Held; };
        return Button;
    }
    // Shift buttons look at the modifiers again only when System.Timer is notified, so each test
    // calls Tick after changing Held.
    void Tick()
    {
        ++Clock->Value;
        Entities.Notify("System.Timer");
    }
    void Click(QWidget* Button)
    {
        MoveTo(Button, QPoint(5, 5));
        Press(Button, QPoint(5, 5));
        Release(Button, QPoint(5, 5));
    }

    TRecorder Recorder;
    TBaseEntity* Clock = nullptr;
    Qt::KeyboardModifiers Held;
};

TEST_F(ShiftButtonTest, HeldModifiersSwitchFaceAndCommandOnTheClock)
{
    TVodaShiftButton* Button = BuildShift(
        R"X(Face="F.Plain" Shift_Face="F.Shift" Ctrl_Face="F.Ctrl" Alt_Face="F.Alt" Entity="Cmd.Plain(p)"
           Shift_Entity="Cmd.Shift(s)" Ctrl_Entity="Cmd.Ctrl(c)" Alt_Entity="Cmd.Alt(a)")X");
    // The name attribute "Play" yields the object name "shbPlay".
    EXPECT_EQ(Button->objectName(), "shbPlay");
    // The first tick applies the plain pair before any click.
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Plain(p)");
    Click(Button);
    // Ctrl and Alt together: Alt comes last among the held modifiers and has a pair, so it wins.
    Held = Qt::ControlModifier | Qt::AltModifier;
    // Nothing changes before the clock ticks.
    EXPECT_EQ(Button->Link, "Cmd.Plain(p)");
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Alt(a)");
    EXPECT_EQ(Button->Background, Resources->ImageByRef("F.Alt"));
    LeaveWindow();
    QTest::qWait(300);  // the fade after the first click is over
    // The Alt area's single face is frame 3 of the strip.
    EXPECT_EQ(PixelOf(Button, QPoint(3, 3)), FrameColor(3));
    Click(Button);
    Held = Qt::ShiftModifier;
    Tick();
    Click(Button);
    EXPECT_EQ(Recorder.Calls, (std::vector<std::string>{"Cmd.Plain(p)", "Cmd.Alt(a)", "Cmd.Shift(s)"}));
    // The holder bound by "link" still decides the enabled state.
    Entities.SetEntity("Test.Enable", nullptr);
    EXPECT_FALSE(Button->isEnabled());
}

TEST_F(ShiftButtonTest, ModifierWithoutAPairKeepsThePlainFace)
{
    TVodaShiftButton* Button = BuildShift(R"X(Face="F.Plain" Ctrl_Face="F.Ctrl" Entity="Cmd.Plain" Ctrl_Entity="Cmd.Ctrl")X");
    // Shift has no pair here, so the choice stays plain.
    Held = Qt::ShiftModifier;
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Plain");
    EXPECT_EQ(Button->Background, Resources->ImageByRef("F.Plain"));
    // Adding Ctrl, which has a pair, takes the choice to Ctrl.
    Held = Qt::ShiftModifier | Qt::ControlModifier;
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Ctrl");
}

TEST_F(ShiftButtonTest, OnlyKeysHeldInItsOwnActiveWindowCount)
{
    TVodaShiftButton* Button = BuildShift(R"X(Face="F.Plain" Ctrl_Face="F.Ctrl" Entity="Cmd.Plain" Ctrl_Entity="Cmd.Ctrl")X");
    // Null makes the button read the real keyboard state instead of Held.
    Button->ModifierSource = nullptr;  // the desktop's keyboard
    QWidget* Window = Button->window();
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    QTest::keyPress(Window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Ctrl");
    QTest::keyRelease(Window->windowHandle(), Qt::Key_Control);
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Plain");

    // Held while another window has the keyboard: not for this button.
    QTest::keyPress(Window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    // A second top-level window that takes the keyboard while Control is still held down.
    QWidget Other;
    Other.show();
    Other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Other));
    Tick();
    EXPECT_EQ(Button->Link, "Cmd.Plain");
}

// After the button is deleted a clock tick must not reach it.
TEST_F(ShiftButtonTest, DestroyedButtonLeavesTheClock)
{
    BuildShift(R"X(Face="F.Plain" Entity="Cmd.Plain")X");
    Root.reset();
    Tick();  // would reach a dead observer
    // The test passes simply by reaching this point.
    SUCCEED();
}

}  // namespace
