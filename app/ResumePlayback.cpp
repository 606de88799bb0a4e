#include "ResumePlayback.h"

#include "MediaLoading.h"
#include "MultiLog.h"
#include "Paths.h"
#include "Player.h"
#include "Settings.h"
#include "TextUtils.h"

#include <sys/stat.h>

static_assert(ResumeSecond == OneSecond, "the store keeps media time units");

std::optional<TResumeKey> ResumeKeyOf(const std::string& FileName)
{
    if (FileName.empty() || FileName.front() != '/')
        return std::nullopt;
    struct stat Info {};
    if (::stat(FileName.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return std::nullopt;
    TResumeKey Key;
    Key.Disc = ChooseEngine(FileName) == TEngineKind::DVD;
    Key.Path = Key.Disc ? DiscRootOf(FileName) : FileName;
    Key.Size = static_cast<uint64_t>(Info.st_size);
    return Key;
}

TResumePlayback::TResumePlayback(TEntityManager& Entities, TAdvancedINIFile& Settings, std::string StorePath,
                                 std::function<TPlayer*()> Player, TFindText Words,
                                 std::function<void(const std::string&)> ShowNote)
    : FEntities(Entities), FSettings(Settings), FStorePath(std::move(StorePath)), FPlayer(std::move(Player)),
      FWords(std::move(Words)), FShowNote(std::move(ShowNote))
{
    FStore.Load(FStorePath);
    FEntities.SetEntity("Player.StartOver",
                        std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TResumePlayback::OnStartOver)));
    FTimer.setInterval(ResumeSaveIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start();
    FEntities.Subscribe("Player.Play", TEntityEvent(this, &TResumePlayback::OnPlayState));
}

TResumePlayback::~TResumePlayback()
{
    FEntities.Unsubscribe("Player.Play", TEntityEvent(this, &TResumePlayback::OnPlayState));
    FEntities.DeleteEntity("Player.StartOver");
}

bool TResumePlayback::Enabled() const
{
    return FSettings.ReadBool("Player.Resume");
}

void TResumePlayback::Started(TPlayer& Player)
{
    FCurrent.reset();
    FCurrentFile = Player.FileName();
    FTicks = 0;
    if (!Enabled())
        return;
    FCurrent = ResumeKeyOf(FCurrentFile);
    if (!FCurrent)
        return;
    const std::optional<TResumePoint> Point = FStore.Find(FCurrent->Path, FCurrent->Size);
    if (!Point)
        return;
    if (FCurrent->Disc) {
        // A title's length is known only once it plays: the margin at its
        // start is all that can be checked here.
        if (Point->Title < 1 || Point->Position < ResumeMargin || !Player.DoPlayTitleAt(Point->Title, Point->Position)) {
            LogWrite("TResumePlayback.Started: the disc cannot go to title " + std::to_string(Point->Title) + " at "
                     + FormatTime(Point->Position));
            return;
        }
    } else {
        // A file that now reads as shorter (another engine, a repaired
        // index) is not sent past its end.
        if (!WorthResuming(Point->Position, Player.GetDuration()))
            return;
        Player.DoSeek(Point->Position);
    }
    const std::string At = FormatTime(Point->Position);
    LogWrite("TResumePlayback.Resumed(" + FCurrentFile + ") at " + At
             + (Point->Title > 0 ? " in title " + std::to_string(Point->Title) : std::string()));
    if (FShowNote) {
        std::optional<std::string> Found = FWords ? FWords("OSD.Resumed") : std::nullopt;
        std::string Text = Found && !Found->empty() ? *Found : std::string("Resumed at %s");
        if (const size_t Mark = Text.find("%s"); Mark != std::string::npos)
            Text.replace(Mark, 2, At);
        FShowNote(Text);
    }
}

void TResumePlayback::Capture(TPlayer& Player)
{
    if (!FCurrent || Player.FileName().empty() || Player.FileName() != FCurrentFile || !Enabled())
        return;
    const int64_t Position = Player.GetPosition();
    // Paused near the start is where a stop leaves a film (it pauses, then
    // goes back to the start): the place it was stopped at, taken as it
    // paused, stands.
    if (!Player.Playing() && Position < ResumeMargin)
        return;
    if (FCurrent->Disc) {
        const int Title = Player.DoCurrentTitle();
        // In a menu there is no place in a film to keep: what was kept stands.
        if (Title < 1)
            return;
        if (Position >= ResumeMargin && (Player.GetDuration() <= 1 || Position <= Player.GetDuration() - ResumeMargin))
            FStore.Keep(FCurrent->Path, FCurrent->Size, {Position, Title});
        else
            FStore.Forget(FCurrent->Path, FCurrent->Size);
        return;
    }
    if (WorthResuming(Position, Player.GetDuration()))
        FStore.Keep(FCurrent->Path, FCurrent->Size, {Position, 0});
    else
        FStore.Forget(FCurrent->Path, FCurrent->Size);
}

void TResumePlayback::OnPlayState(TEntityHolder*)
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    if (Player && !Player->Playing())
        Capture(*Player);
}

void TResumePlayback::Closing(TPlayer& Player)
{
    Capture(Player);
    FCurrent.reset();
    FCurrentFile.clear();
}

void TResumePlayback::Ended()
{
    if (FCurrent && Enabled())
        FStore.Forget(FCurrent->Path, FCurrent->Size);
    // Whatever it shows after its end (the start, a menu) is not where
    // the user left it.
    FCurrent.reset();
}

void TResumePlayback::Tick()
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    if (Player && FCurrent && ++FTicks > 1)
        Capture(*Player);
    Save();
}

bool TResumePlayback::Save()
{
    if (!FStore.Changed())
        return true;
    return FStore.Save(FStorePath);
}

void TResumePlayback::OnStartOver(TEntityHolder*)
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    if (!Player || Player->FileName().empty())
        return;
    LogWrite("TResumePlayback.StartOver(" + Player->FileName() + ")");
    if (FCurrent)
        FStore.Forget(FCurrent->Path, FCurrent->Size);
    const int Title = FCurrent && FCurrent->Disc ? Player->DoCurrentTitle() : 0;
    // A disc's film starts at its title's beginning; a seek to 0 would
    // bring up its menu.
    if (Title < 1 || !Player->DoPlayTitleAt(Title, 0))
        Player->DoSeek(0);
    if (FShowNote)
        FShowNote(FormatTime(0) + " / " + FormatTime(Player->GetDuration()));
}
