// The one builder of controls from skin elements: classes by element name,
// GROUP templates, and the limits that keep hostile skins finite.
#include "ControlsTestUtil.h"

#include "SkinWnd.h"

namespace {

class BuilderTest : public ControlsTest {
protected:
    // The element with that id under the skin's root, built on its own.
    TVodaControl* BuildElement(const std::string& Xml, std::string_view Id, int* Budget = nullptr)
    {
        Tree = ParseSkin(Xml);
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree->Root(), &Pack);
        const TXMLNode* Element = nullptr;
        for (const auto& Child : Tree->Root()->Children)
            if (SameText(Child->AttributeValue("id"), Id))
                Element = Child.get();
        EXPECT_NE(Element, nullptr) << Id;
        TControlBuilder Builder;
        Builder.RegisterClass("ShiftButton", ShiftButtonClass());
        Root.reset(Element ? Builder.Build(nullptr, *Element, Tree->Root(), Resources.get(), Budget) : nullptr);
        return Root.get();
    }
    int Controls() const { return Root ? static_cast<int>(Root->findChildren<TVodaControl*>().size()) + 1 : 0; }
};

TEST_F(BuilderTest, ElementNamesChooseTheClassIgnoringCase)
{
    BuildElement(R"(<SKIN><PANEL id="Top" size="100,100">
        <button id="b"/><ShiftButton id="s"/><Slider id="sl"/><TEXT id="t"/><LINK id="l"/>
        <ANIMATION id="a"/><DIAGRAM id="d"/><RESIZER id="r"/><PANEL id="p"/><UNKNOWN id="u"/>
      </PANEL></SKIN>)", "Top");
    EXPECT_NE(Find<TVodaButton>("b"), nullptr);
    EXPECT_NE(Find<TVodaShiftButton>("s"), nullptr);
    EXPECT_NE(Find<TVodaSlider>("sl"), nullptr);
    EXPECT_NE(Find<TVodaText>("t"), nullptr);
    EXPECT_NE(Find<TVodaLink>("l"), nullptr);
    EXPECT_NE(Find<TVodaAnimation>("a"), nullptr);
    EXPECT_NE(Find<TVodaDiagram>("d"), nullptr);
    EXPECT_NE(Find<TVodaResizer>("r"), nullptr);
    for (const char* Plain : {"p", "u"}) {
        TVodaControl* Control = Find<TVodaControl>(Plain);
        ASSERT_NE(Control, nullptr) << Plain;
        EXPECT_EQ(typeid(*Control), typeid(TVodaControl)) << Plain;
    }
    EXPECT_EQ(Controls(), 11);
}

TEST_F(BuilderTest, GroupsTakeTheirTemplate)
{
    BuildElement(R"(<SKIN>
        <TGROUP id="Pair" size="40,20"><BUTTON id="first"/><TEXT id="second"/></TGROUP>
        <PANEL id="Top" size="100,100">
          <GROUP id="g" group="Pair" pos="5,6"><SLIDER id="own"/></GROUP>
          <GROUP id="orphan" group="Missing"><BUTTON id="kept"/></GROUP>
        </PANEL></SKIN>)", "Top");
    TVodaControl* Group = Find<TVodaControl>("g");
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->geometry(), QRect(5, 6, 40, 20));  // its own position, the template's size
    EXPECT_NE(Find<TVodaButton>("first"), nullptr);
    EXPECT_NE(Find<TVodaText>("second"), nullptr);
    EXPECT_NE(Find<TVodaSlider>("own"), nullptr);
    EXPECT_EQ(Find<TVodaControl>("first")->parentWidget(), Group);
    // Without its template a GROUP is a plain panel with its own children.
    EXPECT_NE(Find<TVodaButton>("kept"), nullptr);
}

TEST_F(BuilderTest, TemplatesThatMultiplyStopAtTheBudget)
{
    // Each "Twice" holds two more: unbounded, 2^64 controls.
    const std::string Bomb = R"(<SKIN>
        <TGROUP id="Twice"><GROUP group="Twice"/><GROUP group="Twice"/></TGROUP>
        <WINDOW id="Main" size="100,100"><GROUP group="Twice"/></WINDOW></SKIN>)";
    int Budget = 50;
    BuildElement(Bomb, "Main", &Budget);
    EXPECT_EQ(Controls(), 50);
    EXPECT_LT(Budget, 0);
    // A skin's own window gets the builder's whole allowance and no more.
    BuildElement(Bomb, "Main");
    EXPECT_NE(dynamic_cast<TSkinWindow*>(Root.get()), nullptr);
    EXPECT_EQ(Controls(), TControlBuilder::MaxControls);
}

}  // namespace
