#include "MediaLoading.h"

#include <gtest/gtest.h>

namespace {

// An engine that loads what it is told to and records its life.
class TFakeEngine : public TPlayer {
public:
    TFakeEngine(TPlayerContext Context, std::vector<std::string>& Log, bool Loads)
        : TPlayer(Context), FLog(Log), FLoads(Loads) { FLog.push_back("create"); }
    ~TFakeEngine() override
    {
        Close();
        FLog.push_back("free");
    }
    bool DoLoadFile(const std::string& FileName) override
    {
        FLog.push_back("load " + FileName);
        FHasVideo = false;
        return FLoads;
    }
    void DoPlay() override { FLog.push_back("play"); }
    void DoPause() override { FLog.push_back("pause"); }

private:
    std::vector<std::string>& FLog;
    bool FLoads;
};

struct TMediaLoadingFixture : ::testing::Test {
    TMediaLoadingFixture()
    {
        Context.Entities = &Entities;
        Context.ShowAlert = [this](const std::string& Text) { Alerts.push_back(Text); };
        Entities.SetEntity("Application.Title", &Title);
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("PlayList.Load", &PlayListLoad);
        Loading = std::make_unique<TMediaLoading>(
            Context,
            [this](TEngineKind Kind) {
                Kinds.push_back(Kind);
                return std::make_unique<TFakeEngine>(Context, Log, Loads);
            },
            [this] { return Current; }, [] { return std::string("Valmora Media Player 0.1"); });
        Loading->RegisterEntities();
    }
    ~TMediaLoadingFixture() override
    {
        Loading->UnregisterEntities();
        for (const char* Name : {"Application.Title", "System.Timer", "PlayList.Load"})
            Entities.SetEntity(Name, static_cast<TEntity*>(nullptr));
    }

    TEntityManager Entities;
    TPlayerContext Context;
    TStringEntity Title{""};
    TBaseEntity Timer{0, 0, 0};
    std::vector<std::string> PlayListCommands;
    void OnPlayListLoad(TEntityHolder*) { PlayListCommands.push_back(PlayListLoad.Text); }
    TStringEntity PlayListLoad{"", TEntityEvent(this, &TMediaLoadingFixture::OnPlayListLoad)};
    std::unique_ptr<TMediaLoading> Loading;
    std::vector<std::string> Log;
    std::vector<std::string> Alerts;
    std::vector<TEngineKind> Kinds;
    std::string Current;
    bool Loads = true;
};

TEST(ChooseEngine, ByExtensionIgnoringCase)
{
    const std::pair<const char*, TEngineKind> Cases[] = {
        {"/dvd/VIDEO_TS/VIDEO_TS.IFO", TEngineKind::DVD}, {"/dvd/video_ts/video_ts.ifo", TEngineKind::DVD},
        {"/films/clip.Mov", TEngineKind::QuickTime},      {"/films/clip.avi", TEngineKind::DirectShow},
        {"/films/no extension", TEngineKind::DirectShow}, {"/films.mov/clip", TEngineKind::DirectShow},
    };
    for (const auto& [File, Kind] : Cases)
        EXPECT_EQ(ChooseEngine(File), Kind) << File;
}

TEST_F(TMediaLoadingFixture, LoadPlaysAndMirrorsThePlayState)
{
    Current = "/music/Song.mp3";
    Entities.Execute("Application.LoadFromPlayList");
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "load /music/Song.mp3", "play"}));
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
    EXPECT_EQ(Title.Text, "Song.mp3");

    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "pause");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "play");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
}

TEST_F(TMediaLoadingFixture, PlayButtonFollowsPausesFromElsewhere)
{
    Current = "/films/clip.avi";
    Entities.Execute("Application.LoadFromPlayList");
    ASSERT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
    // The end of a film pauses through the queue, not through the button.
    Entities.Execute("Player.Pause");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    Entities.Execute("Player.Play");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
}

TEST_F(TMediaLoadingFixture, SecondLoadFreesTheFirstEngineBeforeCreatingTheNext)
{
    Current = "/a.avi";
    Entities.Execute("Application.LoadFromPlayList");
    Current = "/b.avi";
    Log.clear();
    Entities.Execute("Application.LoadFromPlayList");
    EXPECT_EQ(Log, (std::vector<std::string>{"free", "create", "load /b.avi", "play"}));
}

TEST_F(TMediaLoadingFixture, FailureAlertsWithTheBareNameAndResetsTheTitle)
{
    Loads = false;
    Current = "/films/broken clip.avi";
    Entities.Execute("Application.LoadFromPlayList");
    EXPECT_EQ(Alerts, std::vector<std::string>{"File \"broken clip.avi\" can not be loaded."});
    EXPECT_EQ(Loading->Player(), nullptr);
    EXPECT_EQ(Title.Text, "Valmora Media Player 0.1");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
}

TEST_F(TMediaLoadingFixture, OpenPlayPauseWithoutEngineAsksThePlaylist)
{
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Selected"});
    EXPECT_TRUE(Log.empty());
}

TEST_F(TMediaLoadingFixture, EveryKindGetsAnEngine)
{
    for (const char* File : {"/d/VIDEO_TS.IFO", "/m/clip.mov", "/m/clip.mkv"}) {
        Current = File;
        Entities.Execute("Application.LoadFromPlayList");
        ASSERT_NE(Loading->Player(), nullptr) << File;
    }
    EXPECT_EQ(Kinds, (std::vector<TEngineKind>{TEngineKind::DVD, TEngineKind::QuickTime, TEngineKind::DirectShow}));
}

}  // namespace
