/*
 * Keeps a playing file's per-track audio entities and the audio outputs in step. The constructor
 * registers four entities per output track, and one "Audio.NextTrack" entity when there are two
 * tracks or more. It then pushes every starting level and balance to the outputs. Each entity's
 * change handler works out its track from the sender's link name, converts the value with the free
 * functions, and passes it to the outputs. A change to the master volume or mute reapplies every
 * track. The destructor clears each link before the owned entities are freed.
 */
#include "AudioHelper.h"

#include <algorithm>
#include <string>

namespace {

std::string TrackName(std::string_view Base, int Index)
{
    return std::string(Base) + std::to_string(Index);
}

}  // namespace

int TrackVolumeLevel(int64_t TrackVolume, int64_t MasterVolume, bool MasterMute, bool TrackMute)
{
    // Example: track 50 and master 80 give V = 40. The result is (40 - 100) * 40 = -2400, that is
    // 24 dB down.
    int64_t V = TrackVolume * MasterVolume / 100;
    if (MasterMute || TrackMute)
        V = 0;
    const int64_t Level = (V - 100) * 40;
    // A volume of 0 is silence, not merely 40 dB down.
    return V <= 0 ? -10000 : static_cast<int>(Level);
}

int TrackBalance(int64_t Value)
{
    // Value 50 gives 0 and value 75 gives 1000. From 100 the raw value reaches 2000, which clamps
    // to full right (10000). Value 0 clamps to full left in the same way.
    const int64_t Balance = (2 * Value - 100) * 20;
    if (Balance >= 2000)
        return 10000;
    if (Balance <= -2000)
        return -10000;
    return static_cast<int>(Balance);
}

int TrackIndexOf(std::string_view Name)
{
    size_t Start = Name.size();
    while (Start > 0 && Name[Start - 1] >= '0' && Name[Start - 1] <= '9')
        --Start;
    // A name with no trailing digits yields -1. So do more than six digits, which keeps std::stoi
    // within int range.
    if (Start == Name.size() || Name.size() - Start > 6)
        return -1;
    return std::stoi(std::string(Name.substr(Start)));
}

TAudioHelper::TAudioHelper(TEntityManager* Entities, TAudioOutputs* Outputs)
    : FEntities(Entities), FOutputs(Outputs)
{
    // A negative renderer count is treated as no tracks. In that case no per-track entities are
    // made.
    FTrackCount = std::max(0, FOutputs->CountAudioRenderers());
    FTracks.resize(FTrackCount);
    for (int I = 0; I < FTrackCount; ++I) {
        TTrack& Track = FTracks[I];
        // Only the first track is heard at first: two languages of a film
        // played over each other help nobody.
        Track.Volume = std::make_unique<TBaseEntity>(0, I == 0 ? 100 : 0, 100, TEntityEvent(this, &TAudioHelper::OnTrackVolume));
        Track.Balance = std::make_unique<TBaseEntity>(0, 50, 100, TEntityEvent(this, &TAudioHelper::OnTrackBalance));
        Track.Mute = std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TAudioHelper::OnTrackMute));
        Track.DecoderSettings = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAudioHelper::OnDecoderSettings));
        FEntities->SetEntity(TrackName("Audio.Volume", I), Track.Volume.get());
        FEntities->SetEntity(TrackName("Audio.Balance", I), Track.Balance.get());
        FEntities->SetEntity(TrackName("Audio.Mute", I), Track.Mute.get());
        FEntities->SetEntity(TrackName("Audio.DecoderSettings", I), Track.DecoderSettings.get());
    }
    FEntities->Subscribe("Audio.Volume", TEntityEvent(this, &TAudioHelper::ApplyAllVolumes));
    FEntities->Subscribe("Audio.Mute", TEntityEvent(this, &TAudioHelper::ApplyAllVolumes));
    if (FTrackCount > 1) {
        // The value is one-based and runs up to the track count. It starts at 1, matching the
        // first track, which is the only one audible at start.
        FNextTrack = std::make_unique<TBaseEntity>(0, 1, FTrackCount, TEntityEvent(this, &TAudioHelper::NextTrack));
        FEntities->SetEntity("Audio.NextTrack", FNextTrack.get());
    }
    // Pushes the starting levels and balances once, so the outputs match the entities before any
    // change arrives.
    ApplyAllVolumes();
    for (int I = 0; I < FTrackCount; ++I)
        FOutputs->SetAudioBalance(I, TrackBalance(FTracks[I].Balance->Value));
}

TAudioHelper::~TAudioHelper()
{
    // Links are cleared before the members' destructors free the entities. Otherwise the manager
    // would keep pointers to freed entities.
    if (FNextTrack)
        FEntities->SetEntity("Audio.NextTrack", static_cast<TEntity*>(nullptr));
    FEntities->Unsubscribe("Audio.Volume", TEntityEvent(this, &TAudioHelper::ApplyAllVolumes));
    FEntities->Unsubscribe("Audio.Mute", TEntityEvent(this, &TAudioHelper::ApplyAllVolumes));
    for (int I = 0; I < FTrackCount; ++I)
        for (const char* Base : {"Audio.Volume", "Audio.Balance", "Audio.Mute", "Audio.DecoderSettings"})
            FEntities->SetEntity(TrackName(Base, I), static_cast<TEntity*>(nullptr));
}

void TAudioHelper::ApplyTrackVolume(int Index)
{
    const TTrack& Track = FTracks[Index];
    // The master volume and mute are read from the manager on every call. A track's level
    // therefore always reflects the current master settings.
    const int Level = TrackVolumeLevel(Track.Volume->Value, FEntities->GetValue("Audio.Volume"),
                                       FEntities->GetValue("Audio.Mute") > 0, Track.Mute->Value > 0);
    FOutputs->SetAudioVolume(Index, Level);
}

void TAudioHelper::ApplyAllVolumes(TEntityHolder*)
{
    for (int I = 0; I < FTrackCount; ++I)
        ApplyTrackVolume(I);
}

void TAudioHelper::OnTrackVolume(TEntityHolder* Sender)
{
    const int Index = TrackIndexOf(Sender->Name);
    if (ValidTrack(Index))
        ApplyTrackVolume(Index);
}

void TAudioHelper::OnTrackBalance(TEntityHolder* Sender)
{
    const int Index = TrackIndexOf(Sender->Name);
    if (ValidTrack(Index))
        FOutputs->SetAudioBalance(Index, TrackBalance(FTracks[Index].Balance->Value));
}

void TAudioHelper::OnTrackMute(TEntityHolder* Sender)
{
    const int Index = TrackIndexOf(Sender->Name);
    if (!ValidTrack(Index))
        return;
    FEntities->SetValue(TrackName("Audio.Mute", Index), 1 - FTracks[Index].Mute->Value);
    ApplyTrackVolume(Index);
}

void TAudioHelper::OnDecoderSettings(TEntityHolder* Sender)
{
    const int Index = TrackIndexOf(Sender->Name);
    if (ValidTrack(Index))
        FOutputs->ShowAudioDecoderSettings(Index);
}

void TAudioHelper::NextTrack(TEntityHolder*)
{
    if (FTrackCount == 0)
        return;
    int Current = FTrackCount - 1;
    // Finds the highest-numbered audible track. If none is audible, Current stays the last track,
    // so Next wraps to 0. With three tracks and track 1 audible, Next is 2; with track 2 audible,
    // Next is 0.
    for (int I = FTrackCount - 1; I >= 0; --I)
        if (FTracks[I].Volume->Value > 0) {
            Current = I;
            break;
        }
    const int Next = Current + 1 == FTrackCount ? 0 : Current + 1;
    if (FNextTrack)
        FEntities->SetValue("Audio.NextTrack", Next + 1);
    for (int I = 0; I < FTrackCount; ++I) {
        // Every track is rewritten, so exactly one ends up at 100 and all the others at 0.
        FEntities->SetValue(TrackName("Audio.Volume", I), I == Next ? 100 : 0);
        ApplyTrackVolume(I);
    }
}
