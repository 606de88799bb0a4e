// The audio entities of a playing file: per track a volume, a balance, a
// mute switch and the decoder's settings ("Audio.Volume0", ...), and with
// two tracks or more "Audio.NextTrack", which makes one track audible and
// silences the others. The master "Audio.Volume" and "Audio.Mute" apply to
// every track. Lives exactly as long as the engine's entities.
#pragma once

#include "AudioOutputs.h"
#include "Entities.h"

#include <memory>
#include <string_view>
#include <vector>

// Level in hundredths of a decibel for a track volume and the master
// volume (0..100 each), muted when either mute is on: (v - 100) * 40 with
// v = track * master / 100, and silence (-10000) for v = 0.
int TrackVolumeLevel(int64_t TrackVolume, int64_t MasterVolume, bool MasterMute, bool TrackMute);
// Balance -10000..10000 for a balance value of 0 (left) .. 50 .. 100 (right).
int TrackBalance(int64_t Value);
// The track number at the end of a per-track link name ("Audio.Volume12"
// gives 12); -1 when the name does not end in a number.
int TrackIndexOf(std::string_view Name);

class TAudioHelper {
public:
    TAudioHelper(TEntityManager* Entities, TAudioOutputs* Outputs);
    ~TAudioHelper();
    TAudioHelper(const TAudioHelper&) = delete;
    TAudioHelper& operator=(const TAudioHelper&) = delete;

    int TrackCount() const { return FTrackCount; }
    void NextTrack(TEntityHolder* Sender = nullptr);
    void ApplyAllVolumes(TEntityHolder* Sender = nullptr);

private:
    struct TTrack {
        std::unique_ptr<TBaseEntity> Volume;
        std::unique_ptr<TBaseEntity> Balance;
        std::unique_ptr<TBaseEntity> Mute;
        std::unique_ptr<TBaseEntity> DecoderSettings;
    };

    void ApplyTrackVolume(int Index);
    void OnTrackVolume(TEntityHolder* Sender);
    void OnTrackBalance(TEntityHolder* Sender);
    void OnTrackMute(TEntityHolder* Sender);
    void OnDecoderSettings(TEntityHolder* Sender);
    bool ValidTrack(int Index) const { return Index >= 0 && Index < FTrackCount; }

    TEntityManager* FEntities;
    TAudioOutputs* FOutputs;
    int FTrackCount = 0;
    std::vector<TTrack> FTracks;
    std::unique_ptr<TBaseEntity> FNextTrack;
};
