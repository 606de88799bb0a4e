#include "MediaLoading.h"

#include "MultiLog.h"
#include "Paths.h"
#include "VideoWindow.h"

TEngineKind ChooseEngine(const std::string& FileName)
{
    const std::string Ext = UpperFileExt(FileName);
    if (Ext == ".IFO")
        return TEngineKind::DVD;
    if (Ext == ".MOV")
        return TEngineKind::QuickTime;
    return TEngineKind::DirectShow;
}

std::string LoadFailureText(const std::string& FileName)
{
    return "File \"" + std::string(ExtractFileName(FileName)) + "\" can not be loaded.";
}

TMediaLoading::TMediaLoading(TPlayerContext Context, TEngineFactory MakeEngine, std::function<std::string()> CurrentFile,
                             std::function<std::string()> IdleTitle)
    : FContext(std::move(Context)),
      FMakeEngine(std::move(MakeEngine)),
      FCurrentFile(std::move(CurrentFile)),
      FIdleTitle(std::move(IdleTitle))
{
}

TMediaLoading::~TMediaLoading()
{
    FPlayer.reset();
}

void TMediaLoading::RegisterEntities()
{
    Entities().SetEntity("Application.OpenPlayPause",
                         std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TMediaLoading::OnOpenPlayPause)));
    Entities().SetEntity("Application.LoadFromPlayList",
                         std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TMediaLoading::OnLoadFromPlayList)));
    // The play button follows the player whoever changes it: the end of a
    // film pauses through the queue, a skin may bind "Player.Pause" itself.
    Entities().Subscribe("Player.Play", TEntityEvent(this, &TMediaLoading::OnPlayStateChanged));
}

void TMediaLoading::UnregisterEntities()
{
    FreePlayer();
    Entities().Unsubscribe("Player.Play", TEntityEvent(this, &TMediaLoading::OnPlayStateChanged));
    Entities().DeleteEntity("Application.OpenPlayPause");
    Entities().DeleteEntity("Application.LoadFromPlayList");
}

void TMediaLoading::FreePlayer()
{
    FPlayer.reset();
    if (FIdleTitle)
        Entities().SetText("Application.Title", FIdleTitle());
}

void TMediaLoading::MirrorPlayState()
{
    Entities().SetValue("Application.OpenPlayPause", Entities().GetValue("Player.Play"));
}

void TMediaLoading::OnLoadFromPlayList(TEntityHolder*)
{
    LogWrite("+TAppManager.OnLoadFromPlayList");
    FreePlayer();
    const std::string File = FCurrentFile ? FCurrentFile() : std::string();
    if (File.empty()) {
        MirrorPlayState();
        LogWrite("-TAppManager.OnLoadFromPlayList(Empty)");
        return;
    }
    const TEngineKind Kind = ChooseEngine(File);
    FPlayer = FMakeEngine(Kind);
    if (!FPlayer || !FPlayer->LoadFile(File)) {
        FreePlayer();
        MirrorPlayState();
        if (FContext.ShowAlert)
            FContext.ShowAlert(LoadFailureText(File));
        LogWrite("-TAppManager.OnLoadFromPlayList(Error)");
        return;
    }
    if (FPlayer->HasVideo()) {
        auto* Window = dynamic_cast<TVideoWindow*>(Entities().GetHolder("Application.VideoWindow")->Entity);
        if (Window && Window->OnResize)
            Window->OnResize();
    }
    Entities().Execute("Player.Play");
    MirrorPlayState();
    Entities().SetText("Application.Title", Entities().GetText("Player.Title"));
    LogWrite("-TAppManager.OnLoadFromPlayList");
}

void TMediaLoading::OnPlayStateChanged(TEntityHolder*)
{
    // Only a change is passed on, so that the mirror's own notification
    // does not repeat for every tick of an unchanged state.
    if (Entities().GetValue("Application.OpenPlayPause") != Entities().GetValue("Player.Play"))
        MirrorPlayState();
}

void TMediaLoading::OnOpenPlayPause(TEntityHolder*)
{
    if (FPlayer) {
        FPlayer->TogglePlayPause();
        MirrorPlayState();
    } else {
        Entities().Execute("PlayList.Load(Selected)");
    }
}
