/*
 * Publishes the player on the D-Bus session bus as an MPRIS media player. TMprisPlayer builds a
 * TState from registry link names, refreshes it when a watched name changes, and hands the changed
 * property names to OnChanged. It watches "Player.Seek" separately, to report jumps through
 * OnSeeked. Requests from the desktop become Execute, SetValue and Invoke calls on the registry.
 * TMprisService owns the player and registers an object that carries two Qt adaptors. It takes the
 * service name, or a per-process instance name, and merges bursts of changes into one
 * PropertiesChanged signal per event-loop turn.
 */
#include "Mpris.h"

#include "Entities.h"
#include "MediaInfoTags.h"
#include "MultiLog.h"
#include "PList.h"
#include "PlaybackRate.h"
#include "StreamByteSource.h"
#include "Streams.h"
#include "TextUtils.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

// The names whose change may change what the desktop is shown.
constexpr const char* WatchedNames[] = {"Player.Play",     "Player.Title", "Player.Duration", "Audio.Volume",
                                        "PlayList.Repeat", "PlayList",     "Video.Speed"};

constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";

// The MPEG audio tags the player's own title comes from, with the album.
void ReadFileTags(const std::string& FileName, TTrackValues& Values)
{
    // Only absolute paths are read, so URLs and relative names get no tags.
    if (FileName.empty() || FileName.front() != '/')
        return;
    auto Stream = TFileStream::Open(FileName, TFileMode::Read);
    if (!Stream)
        return;
    TStreamByteSource Source(*Stream);
    uint8_t Head[2] = {};
    Source.ReadAt(0, Head, sizeof Head);
    TMediaTags Tags;
    const bool Tagged = ReadID3v2(Source, 0, Tags);
    // A version 1 tag counts only behind MPEG audio: the last 128 bytes of
    // any other file may start with "TAG" by chance.
    const bool FrameFirst = Head[0] == 0xFF && (Head[1] & 0xE0) == 0xE0;
    if (Tagged || FrameFirst) {
        TMediaTags Version1;
        // The version 1 tag is merged into Tags through FillFrom.
        if (ReadID3v1(Source, Version1))
            Tags.FillFrom(Version1);
    }
    Values.TagTitle = Tags.Title;
    Values.TagArtist = Tags.Artist;
    Values.TagAlbum = Tags.Album;
}

}  // namespace

// ------------------------------------------------------------ TMprisPlayer

TMprisPlayer::TMprisPlayer(TEntityManager& Entities, TTagReader ReadTags)
    : FEntities(Entities), FReadTags(ReadTags ? std::move(ReadTags) : TTagReader(&ReadFileTags))
{
    // "Player.Seek" is not in WatchedNames, so the steady stream of position updates during play
    // never triggers a full Refresh.
    for (const char* Name : WatchedNames)
        FEntities.Subscribe(Name, TEntityEvent(this, &TMprisPlayer::Refresh));
    FEntities.Subscribe("Player.Seek", TEntityEvent(this, &TMprisPlayer::PositionChanged));
    // Starting from the real state means the first Refresh reports only real changes, not every
    // difference from the defaults.
    FLast = State();
}

TMprisPlayer::~TMprisPlayer()
{
    FEntities.Unsubscribe("Player.Seek", TEntityEvent(this, &TMprisPlayer::PositionChanged));
    for (const char* Name : WatchedNames)
        FEntities.Unsubscribe(Name, TEntityEvent(this, &TMprisPlayer::Refresh));
}

bool TMprisPlayer::Loaded()
{
    // "Loaded" means the "Player.Play" holder has an entity, that is, an engine exists.
    return FEntities.GetHolder("Player.Play")->Entity != nullptr;
}

TPlayList* TMprisPlayer::PlayList()
{
    // Null when the holder is empty or holds something that is not a TPlayList.
    return dynamic_cast<TPlayList*>(FEntities.GetHolder(TPlayList::EntityName)->Entity);
}

int64_t TMprisPlayer::Duration()
{
    const auto* Seek = dynamic_cast<const TBaseEntity*>(FEntities.GetHolder("Player.Seek")->Entity);
    // The length is the Max of the "Player.Seek" entity, in media-time units, and 0 when that
    // entity is not a TBaseEntity.
    return Seek ? Seek->Max : 0;
}

TMprisMetadata TMprisPlayer::Metadata()
{
    // The playlist makes the next entry current before the engine for it
    // exists: the file belongs to the engine that was created for it, so it
    // is taken only when an engine appears.
    const TEntity* Engine = Loaded() ? FEntities.GetHolder("Player.Play")->Entity : nullptr;
    // Engine identity is the track key. A file played twice in a row gets two engines, so it gets
    // two serials and two track ids.
    if (Engine != FTrack.Player) {
        // Another medium: a new track id, its tags read once, not stopped.
        FTrack.Player = Engine;
        FTrack.FileName.clear();
        // A Current of -1, or one past Count, leaves FileName empty, and the metadata then
        // describes no track.
        if (TPlayList* List = PlayList(); Engine && List && List->Current >= 0 && List->Current < List->Count())
            FTrack.FileName = List->Entries[static_cast<size_t>(List->Current)].FileName;
        FTrackValues = {};
        FStopped = false;
        if (!FTrack.FileName.empty()) {
            // Each new medium gets a fresh serial, even when the file name repeats.
            FTrackValues.Serial = ++FSerial;
            FTrackValues.FileName = FTrack.FileName;
            FReadTags(FTrack.FileName, FTrackValues);
        }
    }
    if (FTrackValues.FileName.empty())
        return MprisMetadataFrom(FTrackValues);
    // Title and length are read again on every call, because the engine may learn them after the
    // track has started.
    FTrackValues.PlayerTitle = FEntities.GetText("Player.Title");
    FTrackValues.Duration = Duration();
    return MprisMetadataFrom(FTrackValues);
}

TMprisPlayer::TState TMprisPlayer::State()
{
    TState State;
    // Metadata runs first because it clears FStopped when a new engine appears, and the status
    // below depends on that flag.
    State.Metadata = Metadata();
    const bool IsLoaded = Loaded();
    const bool Playing = IsLoaded && FEntities.GetValue("Player.Play") > 0;
    // FStopped is set only by Stop. Once playing resumes, the stopped status no longer applies.
    if (Playing)
        FStopped = false;
    State.PlaybackStatus = PlaybackStatus(IsLoaded, Playing, FStopped);
    const bool Repeat = FEntities.GetValue("PlayList.Repeat") > 0;
    State.LoopStatus = LoopStatusFromRepeat(Repeat);
    // The sort command keeps its last parameter: the list counts as
    // shuffled until it is sorted otherwise or shuffle is turned off.
    State.Shuffle = SameText(FEntities.GetText("PlayList.Sort"), "Shuffle");
    State.Volume = MprisVolume(FEntities.GetValue("Audio.Volume"));
    // The speed is in hundredths, so 150 gives 1.5. A value of 0 or less leaves the default rate
    // of 1.
    if (const int64_t Speed = FEntities.GetValue("Video.Speed"); Speed > 0)
        State.Rate = static_cast<double>(Speed) / 100;
    const TPlayList* List = PlayList();
    // Without a playlist, Current is -1 and Count is 0.
    const int32_t Current = List ? List->Current : -1;
    const int32_t Count = List ? List->Count() : 0;
    State.CanGoNext = MprisCanGoNext(Current, Count, Repeat);
    State.CanGoPrevious = MprisCanGoPrevious(Current, Count, Repeat);
    // A non-empty list counts as playable even with no engine, in line with Play, which then opens
    // the list.
    State.CanPlay = IsLoaded || Count > 0;
    State.CanPause = IsLoaded;
    // Seeking needs a known length, which Seek and SetPosition also require.
    State.CanSeek = IsLoaded && Duration() > 0;
    return State;
}

std::vector<std::string> ChangedMprisProperties(const TMprisPlayer::TState& Old, const TMprisPlayer::TState& New)
{
    std::vector<std::string> Names;
    // The names come out in this fixed order. Metadata is compared only through operator==, hence
    // the negation.
    auto Compare = [&Names](bool Differs, const char* Name) {
        if (Differs)
            Names.emplace_back(Name);
    };
    Compare(Old.PlaybackStatus != New.PlaybackStatus, "PlaybackStatus");
    Compare(Old.LoopStatus != New.LoopStatus, "LoopStatus");
    Compare(Old.Shuffle != New.Shuffle, "Shuffle");
    Compare(Old.Volume != New.Volume, "Volume");
    Compare(Old.Rate != New.Rate, "Rate");
    Compare(!(Old.Metadata == New.Metadata), "Metadata");
    Compare(Old.CanGoNext != New.CanGoNext, "CanGoNext");
    Compare(Old.CanGoPrevious != New.CanGoPrevious, "CanGoPrevious");
    Compare(Old.CanPlay != New.CanPlay, "CanPlay");
    Compare(Old.CanPause != New.CanPause, "CanPause");
    Compare(Old.CanSeek != New.CanSeek, "CanSeek");
    return Names;
}

void TMprisPlayer::Refresh(TEntityHolder*)
{
    // Sender is unused, so Stop, SetShuffle and SetRate call this directly for changes that no
    // watched name reports.
    TState Now = State();
    const std::vector<std::string> Changed = ChangedMprisProperties(FLast, Now);
    // FLast is replaced before the callback runs, so a callback that reads state again sees the
    // new values.
    FLast = std::move(Now);
    if (!Changed.empty() && OnChanged)
        OnChanged(FLast, Changed);
}

void TMprisPlayer::PositionChanged(TEntityHolder* Sender)
{
    // Every engine starts its own position at 0: that is no seek.
    if (Sender->Entity != FSeekEntity) {
        FSeekEntity = Sender->Entity;
        FPositionKnown = false;
    }
    if (!FSeekEntity)
        return;
    const auto Now = std::chrono::steady_clock::now();
    const int64_t Position = FEntities.GetValue("Player.Seek");
    // Elapsed is the time since the last sample in tenths of a microsecond. On the first sample
    // FPositionKnown is false, so the unset FLastSeen is never compared.
    const int64_t Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now - FLastSeen).count() * 10;
    if (FPositionKnown && IsPositionJump(FLastPosition, Elapsed, FLastPlaying, Position) && OnSeeked)
        OnSeeked(MicrosecondsFromMediaTime(Position));
    FLastPosition = Position;
    FLastSeen = Now;
    // Whether the player was playing decides, on the next sample, whether the position is expected
    // to have moved.
    FLastPlaying = FEntities.GetValue("Player.Play") > 0;
    FPositionKnown = true;
}

int64_t TMprisPlayer::Position()
{
    // Read fresh from the registry each time, since Position is not part of TState.
    return Loaded() ? MicrosecondsFromMediaTime(FEntities.GetValue("Player.Seek")) : 0;
}

void TMprisPlayer::SeekToMicroseconds(int64_t Position)
{
    const int64_t Target = MediaTimeFromMicroseconds(Position);
    // Seen before it is written, so the observer takes it for no jump of
    // its own; the desktop is told once, below.
    FLastPosition = Target;
    FLastSeen = std::chrono::steady_clock::now();
    FLastPlaying = FEntities.GetValue("Player.Play") > 0;
    // The value is written first and then invoked, so the engine acts on the new target.
    FEntities.SetValue("Player.Seek", Target);
    FEntities.Invoke("Player.Seek");
    if (OnSeeked)
        OnSeeked(Position);
}

void TMprisPlayer::Raise()
{
    FEntities.Execute("GUI.ShowWindow(Main)");
}

void TMprisPlayer::Quit()
{
    FEntities.Execute("Application.Exit");
}

void TMprisPlayer::Play()
{
    if (Loaded()) {
        FEntities.Execute("Player.Play");
        return;
    }
    // With nothing loaded the play button would open a file dialog on an
    // empty list; the desktop gets nothing to play instead.
    if (const TPlayList* List = PlayList(); List && List->Count() > 0)
        FEntities.Execute("Application.OpenPlayPause");
}

void TMprisPlayer::Pause()
{
    if (Loaded())
        FEntities.Execute("Player.Pause");
}

// With no engine this falls back to Play, so the empty-list guard there still applies.
void TMprisPlayer::PlayPause()
{
    if (Loaded())
        FEntities.Execute("Application.OpenPlayPause");
    else
        Play();
}

void TMprisPlayer::Stop()
{
    if (!Loaded())
        return;
    // Pause followed by a seek to 0 stands in for a stop. FStopped then makes the status read as
    // stopped.
    FEntities.Execute("Player.Pause");
    FEntities.Execute("Player.SeekTo(0)");
    FStopped = true;
    // FStopped is not a registry name, so no observer would report this change.
    Refresh();
}

void TMprisPlayer::Next()
{
    FEntities.Execute("PlayList.Load(Next)");
}

void TMprisPlayer::Previous()
{
    FEntities.Execute("PlayList.Load(Prev)");
}

void TMprisPlayer::Seek(int64_t Offset)
{
    // The length is in microseconds, like Offset and Position(). MprisSeekTarget decides whether
    // the offset runs past the end and means Next.
    const int64_t Length = MicrosecondsFromMediaTime(Duration());
    if (!Loaded() || Length <= 0)
        return;
    const TSeekTarget Target = MprisSeekTarget(Position(), Offset, Length);
    if (Target.Next)
        Next();
    else
        SeekToMicroseconds(Target.Microseconds);
}

void TMprisPlayer::SetPosition(std::string_view TrackId, int64_t Position)
{
    if (!Loaded())
        return;
    const TMprisMetadata Current = Metadata();
    // A track id from an earlier medium is logged and ignored, because the position it names
    // belongs to another track.
    if (TrackId != Current.TrackId) {
        LogWrite("TMprisPlayer.SetPosition: stale track " + std::string(TrackId) + ", playing " + Current.TrackId);
        return;
    }
    if (MprisPositionValid(Position, MicrosecondsFromMediaTime(Duration())))
        SeekToMicroseconds(Position);
}

bool TMprisPlayer::OpenUri(std::string_view Uri)
{
    const std::optional<std::string> Path = PlayableFromUri(Uri);
    if (!Path) {
        LogWrite("TMprisPlayer.OpenUri: refused " + std::string(Uri));
        return false;
    }
    // Added to the list and played; the rest of the list stays.
    FEntities.Execute("PlayList.PlayFile(" + *Path + ")");
    return true;
}

bool TMprisPlayer::SetLoopStatus(std::string_view Status)
{
    const std::optional<int64_t> Repeat = RepeatFromLoopStatus(Status);
    if (!Repeat) {
        LogWrite("TMprisPlayer.SetLoopStatus: not supported " + std::string(Status));
        return false;
    }
    FEntities.SetValue("PlayList.Repeat", *Repeat);
    return true;
}

void TMprisPlayer::SetShuffle(bool Shuffle)
{
    if (Shuffle)
        FEntities.Execute("PlayList.Sort(Shuffle)");
    else
        FEntities.SetText("PlayList.Sort", "");
    Refresh();
}

void TMprisPlayer::SetVolume(double Volume)
{
    // A volume that VolumeFromMpris refuses is dropped silently.
    if (const std::optional<int64_t> Value = VolumeFromMpris(Volume)) {
        FEntities.SetValue("Audio.Volume", *Value);
        FEntities.Invoke("Audio.Volume");
    }
}

void TMprisPlayer::SetRate(double Rate)
{
    if (Rate == 0) {
        Pause();
        return;
    }
    // Outside the player's range the desktop is told the range's end.
    if (!std::isfinite(Rate) || Rate < 0)
        return;
    // PlayableRate bounds the rate before it is stored in hundredths. A rate of 1.25 inside the
    // range becomes 125.
    FEntities.SetValue("Video.Speed", static_cast<int64_t>(std::llround(PlayableRate(Rate) * 100)));
    FEntities.Invoke("Video.Speed");
    Refresh();
}

// -------------------------------------------------------------- D-Bus side

namespace {

QVariantMap MetadataMap(const TMprisMetadata& Data)
{
    QVariantMap Map;
    // The track id travels as an object path. A no-track entry carries only this key.
    Map["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(QString::fromStdString(Data.TrackId)));
    if (Data.TrackId == MprisNoTrack)
        return Map;
    // A length of 0 or less is left out rather than sent as zero.
    if (Data.Length > 0)
        Map["mpris:length"] = static_cast<qlonglong>(Data.Length);
    Map["xesam:title"] = QString::fromStdString(Data.Title);
    if (!Data.Artists.empty()) {
        QStringList Artists;
        for (const std::string& Artist : Data.Artists)
            Artists << QString::fromStdString(Artist);
        Map["xesam:artist"] = Artists;
    }
    if (!Data.Album.empty())
        Map["xesam:album"] = QString::fromStdString(Data.Album);
    Map["xesam:url"] = QString::fromStdString(Data.Url);
    return Map;
}

// Maps each name that ChangedMprisProperties can produce to its D-Bus value. An unknown name gives
// an invalid QVariant.
QVariant PropertyValue(const TMprisPlayer::TState& State, const std::string& Name)
{
    if (Name == "PlaybackStatus")
        return QString::fromStdString(State.PlaybackStatus);
    if (Name == "LoopStatus")
        return QString::fromStdString(State.LoopStatus);
    if (Name == "Shuffle")
        return State.Shuffle;
    if (Name == "Volume")
        return State.Volume;
    if (Name == "Rate")
        return State.Rate;
    if (Name == "Metadata")
        return MetadataMap(State.Metadata);
    if (Name == "CanGoNext")
        return State.CanGoNext;
    if (Name == "CanGoPrevious")
        return State.CanGoPrevious;
    if (Name == "CanPlay")
        return State.CanPlay;
    if (Name == "CanPause")
        return State.CanPause;
    if (Name == "CanSeek")
        return State.CanSeek;
    return {};
}

}  // namespace

// org.mpris.MediaPlayer2: who the player is, Raise and Quit.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    TMprisRootAdaptor(QObject* Parent, TMprisPlayer& Player) : QDBusAbstractAdaptor(Parent), FPlayer(Player) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return "Valmora"; }
    QString DesktopEntry() const { return "valmora"; }
    // These are the schemes advertised to the desktop. OpenUri still refuses whatever
    // PlayableFromUri rejects.
    QStringList SupportedUriSchemes() const { return {"file", "http", "https"}; }
    QStringList SupportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { FPlayer.Raise(); }
    void Quit() { FPlayer.Quit(); }

private:
    TMprisPlayer& FPlayer;
};

// org.mpris.MediaPlayer2.Player: playback, position, volume and the track.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    TMprisPlayerAdaptor(QObject* Parent, TMprisPlayer& Player) : QDBusAbstractAdaptor(Parent), FPlayer(Player) {}

    // Each getter builds a whole State(). This can also start a new track in Metadata, and so read
    // that file's tags.
    QString PlaybackStatus() const { return QString::fromStdString(FPlayer.State().PlaybackStatus); }
    QString LoopStatus() const { return QString::fromStdString(FPlayer.State().LoopStatus); }
    void SetLoopStatus(const QString& Status) { FPlayer.SetLoopStatus(Status.toStdString()); }
    double Rate() const { return FPlayer.State().Rate; }
    void SetRate(double Rate) { FPlayer.SetRate(Rate); }
    double MinimumRate() const { return SlowestRate; }
    double MaximumRate() const { return FastestRate; }
    bool Shuffle() const { return FPlayer.State().Shuffle; }
    void SetShuffle(bool Shuffle) { FPlayer.SetShuffle(Shuffle); }
    QVariantMap Metadata() const { return MetadataMap(FPlayer.State().Metadata); }
    double Volume() const { return FPlayer.State().Volume; }
    void SetVolume(double Volume) { FPlayer.SetVolume(Volume); }
    qlonglong Position() const { return FPlayer.Position(); }
    bool CanGoNext() const { return FPlayer.State().CanGoNext; }
    bool CanGoPrevious() const { return FPlayer.State().CanGoPrevious; }
    bool CanPlay() const { return FPlayer.State().CanPlay; }
    bool CanPause() const { return FPlayer.State().CanPause; }
    bool CanSeek() const { return FPlayer.State().CanSeek; }
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Next() { FPlayer.Next(); }
    void Previous() { FPlayer.Previous(); }
    void Pause() { FPlayer.Pause(); }
    void PlayPause() { FPlayer.PlayPause(); }
    void Stop() { FPlayer.Stop(); }
    void Play() { FPlayer.Play(); }
    void Seek(qlonglong Offset) { FPlayer.Seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        // The object path's string is what SetPosition compares with the current track id.
        FPlayer.SetPosition(TrackId.path().toStdString(), Position);
    }
    void OpenUri(const QString& Uri) { FPlayer.OpenUri(Uri.toStdString()); }

Q_SIGNALS:
    // Emitted by the service's OnSeeked handler, for seeks from the desktop and from the player
    // alike.
    void Seeked(qlonglong Position);

private:
    // Getters are const for Qt's property system; reading the state only
    // notes the current track.
    TMprisPlayer& FPlayer;
};

// The object at /org/mpris/MediaPlayer2 that carries both interfaces.
class TMprisBusObject : public QObject {
public:
    explicit TMprisBusObject(TMprisPlayer& Player)
        // Children of the object: Qt's adaptors are owned by what they adapt.
        : Root(new TMprisRootAdaptor(this, Player)), Player(new TMprisPlayerAdaptor(this, Player))
    {
    }
    TMprisRootAdaptor* Root;
    TMprisPlayerAdaptor* Player;
};

// ----------------------------------------------------------- TMprisService

TMprisService::TMprisService(TEntityManager& Entities) : FPlayer(Entities)
{
    LogWrite("+TMprisService.Create");
    QDBusConnection Bus = QDBusConnection::sessionBus();
    // Without a bus, FObject stays empty, no name is published and no callbacks are set, so the
    // player's changes go nowhere.
    if (!Bus.isConnected()) {
        LogWrite("TMprisService.Create: no session bus, the player is not published");
        LogWrite("-TMprisService.Create");
        return;
    }
    FObject = std::make_unique<TMprisBusObject>(FPlayer);
    // The object is registered before any name is taken, so a claimed name always has the object
    // behind it.
    if (!Bus.registerObject(ObjectPath, FObject.get())) {
        LogWrite("TMprisService.Create: object not registered " + Bus.lastError().message().toStdString());
        FObject.reset();
        LogWrite("-TMprisService.Create(FAIL)");
        return;
    }
    // A second running instance takes the name the desktop gives instances.
    std::string Name(ServiceName);
    if (!Bus.registerService(QString::fromStdString(Name))) {
        // The instance name is the base name plus ".instance" and the process id, for example
        // ".instance1234".
        Name += ".instance" + std::to_string(::getpid());
        if (!Bus.registerService(QString::fromStdString(Name))) {
            LogWrite("TMprisService.Create: name not taken " + Bus.lastError().message().toStdString());
            // The object is unregistered again, so no failed attempt leaves it behind on the bus.
            Bus.unregisterObject(ObjectPath);
            FObject.reset();
            LogWrite("-TMprisService.Create(FAIL)");
            return;
        }
    }
    FPublishedName = Name;
    LogWrite("TMprisService.Create: published as " + Name);
    // Both snapshots start equal, so the first signal carries only changes made after publishing.
    FSent = FLatest = FPlayer.State();
    // Each change only stores the newest state. Just one zero-delay send is queued per event-loop
    // turn, with FObject as its context object, so a send still queued when the object goes is not
    // delivered.
    FPlayer.OnChanged = [this](const TMprisPlayer::TState& State, const std::vector<std::string>&) {
        FLatest = State;
        if (FSendPosted)
            return;
        FSendPosted = true;
        QTimer::singleShot(0, FObject.get(), [this] { SendChanges(); });
    };
    FPlayer.OnSeeked = [this](int64_t Position) { emit FObject->Player->Seeked(Position); };
    LogWrite("-TMprisService.Create");
}

void TMprisService::SendChanges()
{
    // The flag is cleared first, so a change made while sending queues another send.
    FSendPosted = false;
    // The diff runs between the last state sent and the newest one, so a property that changed and
    // changed back sends nothing.
    const std::vector<std::string> Changed = ChangedMprisProperties(FSent, FLatest);
    FSent = FLatest;
    if (Changed.empty())
        return;
    QVariantMap Values;
    for (const std::string& Property : Changed)
        Values[QString::fromStdString(Property)] = PropertyValue(FLatest, Property);
    QDBusMessage Signal = QDBusMessage::createSignal(ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // Arguments: the interface name, the changed values, and an empty list of invalidated
    // properties.
    Signal << QString(PlayerInterface) << Values << QStringList();
    QDBusConnection::sessionBus().send(Signal);
}

TMprisService::~TMprisService()
{
    LogWrite("+TMprisService.Destroy");
    // The callbacks are cleared first, so nothing is queued or emitted while the bus side is torn
    // down. FPlayer is destroyed after this body, since it is declared first.
    FPlayer.OnChanged = nullptr;
    FPlayer.OnSeeked = nullptr;
    if (FObject) {
        QDBusConnection Bus = QDBusConnection::sessionBus();
        Bus.unregisterService(QString::fromStdString(FPublishedName));
        Bus.unregisterObject(ObjectPath);
        FObject.reset();
    }
    LogWrite("-TMprisService.Destroy");
}

#include "Mpris.moc"
