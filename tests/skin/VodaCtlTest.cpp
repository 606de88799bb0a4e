// The skinned control base on the offscreen platform: attribute reading and
// layout, link binding, searching, painting, regions, dragging and hints.
#include "SkinTestUtil.h"

#include "Entities.h"
#include "Keyboard.h"
#include "Language.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Four 2 x 2 quadrants: red, green / blue, lime — with lime as a mask the
// bottom-right quadrant is cut out.
QImage Quadrants()
{
    // With mask="Color,Lime", exactly the pixels (2..3, 2..3) are lime, so masked areas get a 2 x
    // 2 hole at the bottom-right of the bitmap's extent.
    QImage Image(4, 4, QImage::Format_RGB32);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            Image.setPixel(X, Y, Y < 2 ? (X < 2 ? qRgb(255, 0, 0) : qRgb(0, 128, 0)) : (X < 2 ? qRgb(0, 0, 255) : qRgb(0, 255, 0)));
    return Image;
}

class VodaCtlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Pack.Add("q.bmp", EncodeImage(Quadrants()));
        // A plain 21 x 21 bitmap. Its Face area shows that a BG image gives a control its own size
        // when none is set.
        QImage Big(21, 21, QImage::Format_RGB32);
        Big.fill(qRgb(9, 9, 9));
        Pack.Add("big.bmp", EncodeImage(Big));
    }

    // Builds the skin's first element below the root as a control tree.
    TVodaControl* Build(const std::string& Xml)
    {
        // Parses the whole skin but builds only the first PANEL under the root. IMAGE, COLOR and
        // MENU elements are used only as resources. If there is no PANEL, nullptr is returned.
        FTree = ParseSkin(Xml);
        // This manager gets the keyboard and language managers, which HintText draws on in the
        // hints test.
        Resources = std::make_unique<TSkinResManager>(&Entities, &Keyboard, &Language);
        Resources->Load(FTree->Root(), &Pack);
        for (const auto& Child : FTree->Root()->Children)
            if (SameText(Child->Name, "PANEL")) {
                // FRoot owns the tree built from the panel; a second Build frees the previous one.
                FRoot.reset(BuildSkinControl(nullptr, *Child, Resources.get()));
                return FRoot.get();
            }
        return nullptr;
    }

    // Quad is unmasked. Cut is masked and bitmap-sized. Wide (8 x 8) and Huge (50000 x 50000) are
    // masked frames larger than the 4 x 4 bitmap. Face is the 21 x 21 plain area.
    static const char* Images()
    {
        return R"(<IMAGE id="Img" file="q.bmp">
                    <AREA id="Quad" size="4,4"/>
                    <AREA id="Cut" size="4,4" mask="Color,Lime"/>
                    <AREA id="Wide" size="8,8" mask="Color,Lime"/>
                    <AREA id="Huge" size="50000,50000" mask="Color,Lime"/>
                  </IMAGE>
                  <IMAGE id="Big" file="big.bmp"><AREA id="Face" size="21,21"/></IMAGE>)";
    }

    TEntityManager Entities;
    TKeyboardManager Keyboard;
    TLanguageManager Language;
    TMemPack Pack;
    std::unique_ptr<TSkinResManager> Resources;
    // Holds the tree for the dragging test, which builds a whole window itself instead of using
    // Build.
    std::unique_ptr<TXMLTree> FTreeHolder;

private:
    std::unique_ptr<TXMLTree> FTree;

protected:
    // Declared after Resources, so members' reverse-order destruction frees it first.
    std::unique_ptr<TVodaControl> FRoot;  // destroyed before the resources
};

TEST_F(VodaCtlTest, PositionsSizesAndAnchorsFollowTheAttributes)
{
    TVodaControl* Root = Build(std::string("<SKIN>") + Images() + R"(
        <PANEL id="Root" pos="0,0" size="460,320">
            <PANEL id="Inner" pos="6,6" size="-6,-6"/>
            <PANEL id="Corner" pos="-68,1"/>
            <PANEL id="Default"/>
            <PANEL id="Face" BG="Big.Face"/>
            <PANEL id="Bottom" pos="10,-30" size="50,20"/>
            <PANEL id="Odd" pos="x,7" size=",8"/>
        </PANEL></SKIN>)");
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->geometry(), QRect(0, 0, 460, 320));
    TVodaControl* Inner = Root->FindControl("Inner");
    TVodaControl* Corner = Root->FindControl("Corner");
    TVodaControl* Bottom = Root->FindControl("Bottom");
    // Margins of 6 on each side: 460-12 = 448 and 320-12 = 308, anchored on all four sides.
    EXPECT_EQ(Inner->geometry(), QRect(6, 6, 448, 308));
    EXPECT_EQ(Inner->Anchors(), (TAnchors{true, true, true, true}));
    // A negative x counts from the right: 460-68 = 392. With no size the control defaults to 5 x
    // 5.
    EXPECT_EQ(Corner->geometry(), QRect(392, 1, 5, 5));
    EXPECT_EQ(Corner->Anchors(), (TAnchors{false, true, true, false}));
    // With neither pos nor size, the control falls back to (5,5) and 5 x 5.
    EXPECT_EQ(Root->FindControl("Default")->geometry(), QRect(5, 5, 5, 5));
    EXPECT_EQ(Root->FindControl("Face")->geometry(), QRect(5, 5, 21, 21));
    // A negative y counts from the bottom: 320-30 = 290.
    EXPECT_EQ(Bottom->geometry(), QRect(10, 290, 50, 20));
    // Parts that are missing or don't parse take the defaults: x "x" gives 5, and the empty width
    // gives 5.
    EXPECT_EQ(Root->FindControl("Odd")->geometry(), QRect(5, 7, 5, 8));

    // The parent grows: margins, right and bottom distances are kept.
    Root->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(Inner->geometry(), QRect(6, 6, 488, 388));
    EXPECT_EQ(Corner->geometry(), QRect(432, 1, 5, 5));
    EXPECT_EQ(Bottom->geometry(), QRect(10, 370, 50, 20));
    EXPECT_EQ(Root->FindControl("Default")->geometry(), QRect(5, 5, 5, 5));
    // Shrinking back gives the original rectangles, so the distances are not drifting across
    // resizes.
    Root->SetBounds(0, 0, 460, 320);
    EXPECT_EQ(Inner->geometry(), QRect(6, 6, 448, 308));
    EXPECT_EQ(Corner->geometry(), QRect(392, 1, 5, 5));
}

TEST_F(VodaCtlTest, AlignedChildrenStackAndCentredOnesCentre)
{
    TVodaControl* Root = Build(std::string("<SKIN>") + Images() + R"(
        <PANEL id="Root" size="460,320">
            <PANEL id="Head" size="0,25" align="Top"/>
            <PANEL id="Sub" size="10,12" align="top"/>
            <PANEL id="Foot" size="10,30" align="Bottom"/>
            <PANEL id="Side" size="40,10" align="Left"/>
            <PANEL id="Fill" align="Client"/>
            <PANEL id="Box" size="200,100" pos="0,100">
                <PANEL id="Mid" size="50,20" align="Center"/>
                <PANEL id="MidFace" align="Center" BG="Big.Face"/>
                <PANEL id="Float" pos="30,40" size="20,20" align="Horizontal"/>
                <PANEL id="Drop" pos="30,40" size="20,20" align="Vertical"/>
            </PANEL>
        </PANEL></SKIN>)");
    // Aligned children take room in child order. Head takes the top 25 rows at full width (its
    // width 0 is ignored). Sub comes below at y 25. Foot takes the bottom 30 (y 290). Side gets
    // the left 40 of the rows between, 320-37-30 = 253 high. Fill gets the rest, 460-40 = 420
    // wide.
    EXPECT_EQ(Root->FindControl("Head")->geometry(), QRect(0, 0, 460, 25));
    EXPECT_EQ(Root->FindControl("Sub")->geometry(), QRect(0, 25, 460, 12));
    EXPECT_EQ(Root->FindControl("Foot")->geometry(), QRect(0, 290, 460, 30));
    EXPECT_EQ(Root->FindControl("Side")->geometry(), QRect(0, 37, 40, 253));
    EXPECT_EQ(Root->FindControl("Fill")->geometry(), QRect(40, 37, 420, 253));
    TVodaControl* Mid = Root->FindControl("Mid");
    // Centred in the 200 x 100 Box: (200-50)/2 = 75 and (100-20)/2 = 40.
    EXPECT_EQ(Mid->geometry(), QRect(75, 40, 50, 20));
    EXPECT_EQ(Mid->Anchors(), (TAnchors{false, false, false, false}));
    // The 21 x 21 size comes from the image and is applied before centring: (200-21)/2 = 89 and
    // (100-21)/2 = 39 with integer division.
    EXPECT_EQ(Root->FindControl("MidFace")->geometry(), QRect(89, 39, 21, 21)) << "centred at its final size";
    EXPECT_EQ(Root->FindControl("Float")->Anchors(), (TAnchors{false, true, false, false}));
    EXPECT_EQ(Root->FindControl("Drop")->Anchors(), (TAnchors{true, false, false, false}));

    // Hiding an aligned child gives its room back.
    Root->FindControl("Head")->setVisible(false);
    EXPECT_EQ(Root->FindControl("Sub")->geometry(), QRect(0, 0, 460, 12));
    EXPECT_EQ(Root->FindControl("Fill")->geometry(), QRect(40, 12, 420, 278));
    Root->SetBounds(0, 0, 500, 400);
    // At 500 x 400, Fill is 500-40 = 460 wide and 400-12-30 = 358 high, and Foot sits at 400-30 =
    // 370.
    EXPECT_EQ(Root->FindControl("Fill")->geometry(), QRect(40, 12, 460, 358));
    EXPECT_EQ(Root->FindControl("Foot")->geometry(), QRect(0, 370, 500, 30));
}

TEST_F(VodaCtlTest, LinksBindToHoldersAndEnableWhenTheEntityArrives)
{
    // The xml delimiter is needed because the link text (+1) followed by a quote would otherwise
    // end the raw string.
    TVodaControl* Root = Build(R"xml(<SKIN><PANEL id="Root" size="50,50">
            <PANEL id="Play" link="Player.Play(+1)"/>
            <PANEL id="Free"/>
        </PANEL></SKIN>)xml");
    TVodaControl* Play = Root->FindControl("Play");
    EXPECT_EQ(Play->Link, "Player.Play(+1)");
    ASSERT_NE(Play->Holder, nullptr);
    // The part in parentheses is not part of the holder name: the holder is looked up as
    // Player.Play.
    EXPECT_EQ(Play->Holder, Entities.GetHolder("Player.Play"));
    EXPECT_FALSE(Play->isEnabled());
    EXPECT_TRUE(Root->FindControl("Free")->isEnabled());
    TBaseEntity Entity(0, 0, 0);
    Entities.SetEntity("Player.Play", &Entity);
    // The control's enabled state follows the entity: setting it enables the control, and clearing
    // it disables it again.
    EXPECT_TRUE(Play->isEnabled());
    Entities.SetEntity("Player.Play", static_cast<TEntity*>(nullptr));
    EXPECT_FALSE(Play->isEnabled());
    // Destroyed controls leave the holder.
    const size_t Before = std::count_if(Play->Holder->Observers.begin(), Play->Holder->Observers.end(),
                                        [](const TEntityEvent& E) { return E.Assigned(); });
    EXPECT_EQ(Before, 1u);
    TEntityHolder* Holder = Play->Holder;
    delete Play;
    EXPECT_TRUE(std::none_of(Holder->Observers.begin(), Holder->Observers.end(),
                             [](const TEntityEvent& E) { return E.Assigned(); }));
    // Notifying after the delete must not reach the freed control.
    Entities.Notify("Player.Play");  // nobody left to call
}

TEST_F(VodaCtlTest, FindControlSearchesDescendantsFirstIgnoringCase)
{
    TVodaControl* Root = Build(R"(<SKIN><PANEL id="Main" size="50,50">
            <PANEL id="A"><PANEL id="X"><PANEL id="PLPanel"/></PANEL></PANEL>
            <PANEL id="X"/>
        </PANEL></SKIN>)");
    // The search ignores case: "plpanel" finds "PLPanel".
    TVodaControl* Deep = Root->FindControl("plpanel");
    ASSERT_NE(Deep, nullptr);
    EXPECT_EQ(Deep->Id, "PLPanel");
    // The search is depth-first. The X nested under A is reached before the later sibling X.
    EXPECT_EQ(Root->FindControl("x"), Deep->parentWidget()) << "the nested X is found before the later sibling";
    EXPECT_EQ(Root->FindControl("Main"), nullptr) << "the starting control is not tested";
    EXPECT_EQ(Root->FindControl("Nothing"), nullptr);
}

// Counts SkinLoaded calls in the order they happen.
struct TLoadedProbe : TVodaControl {
    TLoadedProbe(QWidget* Parent, std::vector<std::string>* Log, std::string Name)
        : TVodaControl(Parent), FLog(Log), FName(std::move(Name)) {}
    // Calls the base first and logs afterwards. The log therefore shows each control after its
    // descendants, which is why "nested" comes before "first".
    void SkinLoaded() override
    {
        TVodaControl::SkinLoaded();
        FLog->push_back(FName);
    }
    std::vector<std::string>* FLog;
    std::string FName;
};

TEST_F(VodaCtlTest, SkinLoadedReachesEveryControlInChildOrder)
{
    TestApp();
    std::vector<std::string> Log;
    // Root is on the stack. The probes and the QWidget are its Qt children and are deleted with
    // it.
    TVodaControl Root;
    auto* First = new TLoadedProbe(&Root, &Log, "first");
    new TLoadedProbe(First, &Log, "nested");
    new QWidget(&Root);  // not a skin control: passed over
    new TLoadedProbe(&Root, &Log, "second");
    Root.SkinLoaded();
    EXPECT_EQ(Log, (std::vector<std::string>{"nested", "first", "second"}));
}

TEST_F(VodaCtlTest, BackgroundsPaintOverTheColourAndMasksShapeTheControl)
{
    // BGColor="Back" names the COLOR element, not a literal colour.
    TVodaControl* Root = Build(std::string("<SKIN><COLOR id=\"Back\" RGB=\"#102030\"/>") + Images() + R"(
        <PANEL id="Root" size="40,40" BGColor="#FFFFFF">
            <PANEL id="Plain" pos="0,0" size="6,5" BG="Img.Quad" BGColor="Back"/>
            <PANEL id="Shaped" pos="10,0" size="6,6" BG="Img.Cut"/>
            <PANEL id="Inherit" pos="20,0" size="3,3"/>
            <PANEL id="NoImage" pos="30,0" size="3,3" BG="Nothing.Here"/>
        </PANEL></SKIN>)");
    TVodaControl* Plain = Root->FindControl("Plain");
    EXPECT_EQ(Plain->Color(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(Root->FindControl("Inherit")->Color(), QColor(255, 255, 255)) << "the parent's colour";
    // A BG naming an image that doesn't exist leaves no background.
    EXPECT_EQ(Root->FindControl("NoImage")->Background, nullptr);
    // Plain is 6 x 5 over an unmasked 4 x 4 frame. Inside the bitmap its own pixels show, lime
    // included at (3,3). At x 5 or y 4 the bitmap has nothing, and the control colour shows.
    const QImage Shot = Plain->grab().toImage();
    EXPECT_EQ(Shot.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(Shot.pixelColor(3, 0), QColor(0, 128, 0));
    EXPECT_EQ(Shot.pixelColor(3, 3), QColor(0, 255, 0));
    EXPECT_EQ(Shot.pixelColor(5, 0), QColor(0x10, 0x20, 0x30)) << "beyond the frame: the colour";
    EXPECT_EQ(Shot.pixelColor(1, 4), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(Plain->mask().isEmpty()) << "an unmasked area leaves the control rectangular";

    TVodaControl* Shaped = Root->FindControl("Shaped");
    // Cut's holes are exactly the lime quadrant (2..3, 2..3). Everything outside the 4 x 4 frame,
    // such as (5,5), stays in the mask.
    const QRegion Mask = Shaped->mask();
    EXPECT_TRUE(Mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(Mask.contains(QPoint(1, 3)));
    EXPECT_FALSE(Mask.contains(QPoint(2, 2)));
    EXPECT_FALSE(Mask.contains(QPoint(3, 3)));
    EXPECT_TRUE(Mask.contains(QPoint(5, 5))) << "only the frame-sized corner has holes";
    // Regions follow every resize.
    Shaped->SetBounds(10, 0, 12, 12);
    EXPECT_TRUE(Shaped->mask().contains(QPoint(11, 11)));
    EXPECT_FALSE(Shaped->mask().contains(QPoint(2, 3)));
    // The masked frame is drawn with lime transparent: the colour shows.
    const QImage Cut = Shaped->grab().toImage();
    EXPECT_EQ(Cut.pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(VodaCtlTest, MaskedAreasLargerThanTheirBitmapDrawOnlyWhatTheBitmapHas)
{
    // Beyond the 4 x 4 bitmap the 8 x 8 frame has no pixels: the colour
    // stays (it used to be painted black there).
    TVodaControl* Root = Build(std::string("<SKIN>") + Images() + R"(
        <PANEL id="Root" size="40,40">
            <PANEL id="Over" pos="0,0" size="10,10" BG="Img.Wide" BGColor="#204060"/>
        </PANEL></SKIN>)");
    // The 8 x 8 masked frame on a 4 x 4 bitmap: (0,0) is red from the bitmap, and (3,3) is lime
    // made transparent. (5,1) and (7,7) are outside the bitmap, so the BGColor shows there.
    const QImage Shot = Root->FindControl("Over")->grab().toImage();
    EXPECT_EQ(Shot.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(Shot.pixelColor(3, 3), QColor(0x20, 0x40, 0x60)) << "lime is transparent";
    EXPECT_EQ(Shot.pixelColor(5, 1), QColor(0x20, 0x40, 0x60));
    EXPECT_EQ(Shot.pixelColor(7, 7), QColor(0x20, 0x40, 0x60));
}

TEST_F(VodaCtlTest, RegionsOfFramesFarLargerThanTheirBitmapComeFromTheBitmapAlone)
{
    // Found by fuzzing: a 50000 x 50000 frame on a 4 x 4 bitmap scanned
    // every one of its pixels on each resize.
    TVodaControl* Root = Build(std::string("<SKIN>") + Images() + R"(
        <PANEL id="Root" size="40,40"><PANEL id="Big" pos="0,0" size="20,20" BG="Img.Huge"/></PANEL></SKIN>)");
    // The region is the control's 20 x 20 rectangle less the bitmap's lime quadrant, not a scan of
    // the huge frame.
    const QRegion Mask = Root->FindControl("Big")->mask();
    EXPECT_EQ(Mask.boundingRect(), QRect(0, 0, 20, 20));
    EXPECT_FALSE(Mask.contains(QPoint(2, 2)));
    EXPECT_FALSE(Mask.contains(QPoint(3, 3)));
    EXPECT_TRUE(Mask.contains(QPoint(1, 1)));
    EXPECT_TRUE(Mask.contains(QPoint(10, 10)));
}

TEST_F(VodaCtlTest, CursorVisibilityPopupAndHints)
{
    // The language file gives display text for entity names. The keyboard file binds Space to
    // Player.Play in the Main section.
    TMemoryStream Lang("Player.Play=Play\r\nPlayer.Stop=Stop\r\n");
    Language.LoadFromStream(&Lang);
    TMemoryStream Keys("<Main>\r\nSpace~Player.Play\r\n");
    Keyboard.LoadFromStream(&Keys);
    TVodaControl* Root = Build(R"(<SKIN><MENU id="Menu"><ITEM link="Player.Play"/></MENU>
        <PANEL id="Root" size="50,50">
            <PANEL id="Hand" cursor="HandPoint" link="Player.Play" popup="menu"/>
            <PANEL id="Help" cursor="Help" link="Player.Stop" visible="no" hint="Own words"/>
            <PANEL id="Bare" link="Player.Stop" popup="None" cursor="Cross" visible="Yes"/>
            <PANEL id="Silent"/>
        </PANEL></SKIN>)");
    TVodaControl* Hand = Root->FindControl("Hand");
    TVodaControl* Help = Root->FindControl("Help");
    TVodaControl* Bare = Root->FindControl("Bare");
    EXPECT_EQ(Hand->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Help->cursor().shape(), Qt::WhatsThisCursor);
    // The test expects "Cross" to leave the default arrow cursor.
    EXPECT_EQ(Bare->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(Help->isHidden());
    EXPECT_FALSE(Bare->isHidden());
    // popup="menu" finds the MENU with id "Menu" despite the case. popup="None" leaves no menu.
    EXPECT_EQ(Hand->PopupMenu, Resources->FindMenu("Menu"));
    EXPECT_EQ(Bare->PopupMenu, nullptr);
    // The hint joins the language text with the bound key. An explicit hint attribute replaces it.
    // With no key bound only the text is shown, and with no link there is no hint.
    EXPECT_EQ(Hand->HintText(), "Play (Space)");
    EXPECT_EQ(Help->HintText(), "Own words");
    EXPECT_EQ(Bare->HintText(), "Stop");
    EXPECT_EQ(Root->FindControl("Silent")->HintText(), "");
}

TEST_F(VodaCtlTest, DraggingMovesTheWindowAndSnapsToTheWorkArea)
{
    // Build only turns a PANEL into a control, so this test parses and builds a WINDOW itself.
    FTreeHolder = ParseSkin(R"(<SKIN><WINDOW id="Main" size="300,200"><PANEL id="Grip" pos="10,10" size="50,50"/></WINDOW></SKIN>)");
    Resources = std::make_unique<TSkinResManager>(&Entities);
    Resources->Load(FTreeHolder->Root(), &Pack);
    std::unique_ptr<TSkinWindow> Window = BuildSkinWindow(FTreeHolder->Root(), "Main", Resources.get());
    ASSERT_NE(Window, nullptr);
    TVodaControl* Grip = Window->FindControl("Grip");
    TSkinForm* Form = Window->Form.get();
    QScreen* Screen = QGuiApplication::primaryScreen();
    const QRect Work = Screen->availableGeometry();
    // The snap distance: a 1920-pixel-wide screen gives D = 38.
    const int D = Screen->geometry().width() / 50;
    Form->move(Work.x() + 100, Work.y() + 100);

    // The local position stays at (15,15) while the global one varies: the form is moved by global
    // deltas.
    auto Send = [&](QEvent::Type Type, QPoint Global, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        QMouseEvent Event(Type, QPointF(15, 15), QPointF(Global), Button, Buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(Grip, &Event);
    };
    const QPoint Start(Work.x() + 400, Work.y() + 300);
    Send(QEvent::MouseButtonPress, Start, Qt::LeftButton, Qt::LeftButton);
    // The press records the cursor's global position and the form's position, against which later
    // moves are measured.
    EXPECT_EQ(Grip->DragStart, Start);
    EXPECT_EQ(Grip->FormStart, QPoint(Work.x() + 100, Work.y() + 100));
    // The cursor moves (37,41), so the form moves from (100,100) to (137,141) in work-area terms.
    Send(QEvent::MouseMove, Start + QPoint(37, 41), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Form->pos(), QPoint(Work.x() + 137, Work.y() + 141));
    EXPECT_EQ(Grip->DragLast, Start + QPoint(37, 41));
    // Within d of the right edge of the work area: the right edge lands on it.
    const int NearRight = Work.x() + Work.width() - 300 - (D - 1);
    Send(QEvent::MouseMove, Start + QPoint(NearRight - (Work.x() + 100), 41), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Form->pos().x() + Form->width(), Work.x() + Work.width());
    // Without the left button held nothing moves.
    const QPoint Before = Form->pos();
    // Without LeftButton among the held buttons, the move is ignored.
    Send(QEvent::MouseMove, Start + QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Form->pos(), Before);
    // A control that is not draggable leaves the window where it is.
    Grip->Draggable = false;
    Send(QEvent::MouseButtonPress, Start, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, Start + QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Form->pos(), Before);
    Window.reset();
}

}  // namespace
