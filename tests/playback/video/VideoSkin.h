// The skin the video tests build: a window with the video control linked to
// the video window, made the way the skin loader makes controls.
#pragma once

#include "../../skin/SkinTestUtil.h"

#include "SkinVideo.h"

#include <string>

// The loader's way of building, with the video control the application
// registers for "Video".
inline TVodaControl* BuildVideoSkin(TVodaControl* Parent, const TXMLNode& Element, TSkinResManager* Resources,
                                    const TXMLNode* Root = nullptr)
{
    TControlBuilder Builder;
    Builder.RegisterClass("Video", [](QWidget* Owner) -> TVodaControl* { return new TSkinVideo(Owner); });
    return Builder.Build(Parent, Element, Root, Resources);
}

// The first WINDOW of the skin, built and told the skin is loaded.
inline std::unique_ptr<TSkinWindow> BuildVideoWindow(const TXMLNode* Root, TSkinResManager* Resources)
{
    for (const auto& Child : Root->Children)
        if (SameText(Child->Name, "WINDOW")) {
            std::unique_ptr<TSkinWindow> Window(static_cast<TSkinWindow*>(BuildVideoSkin(nullptr, *Child, Resources, Root)));
            Window->SkinLoaded();
            return Window;
        }
    return nullptr;
}

// A 460 x 320 window; the video control is 448 x 260 at (6, 20), anchored
// to all four edges, with a hidden yellow bottom panel 20 pixels high. Logo names the IMAGE shown
// while nothing plays ("Logo" 40 x 20 and "Wide" 896 x 130 are declared).
inline std::string MainSkin(const std::string& Logo = "Logo")
{
    return R"(<SKIN>
  <IMAGE id="Logo" file="logo.bmp"/>
  <IMAGE id="Wide" file="wide.bmp"/>
  <WINDOW id="Main" Size="460,320" MinSize="100,80" BGColor="#405060">
    <Video id="Video" Pos="6,20" Size="-6,-40" Link="Application.VideoWindow" logo=")" +
           Logo + R"(" BGColor="#102030">
      <PANEL id="BottomVideoPanel" Pos="0,-20" Size="0,20" Visible="No" BGColor="#C8C800"/>
    </Video>
  </WINDOW>
</SKIN>)";
}
