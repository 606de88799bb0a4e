// The system's master and wave volumes, on the ALSA simple mixer: "Master"
// and "PCM" of every sound card. The volumes found before the program first
// changes them are put back at shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Percent clamped to 0..100 and scaled to 0..65535 (Percent * 65535 / 100).
uint32_t ScaleVolume(int Percent);
// A 0..65535 volume as a step of an element whose range is Min..Max.
long MixerStep(uint32_t Volume, long Min, long Max);

enum class TMixerLine { Master, Wave };

// One element's volumes as read, per channel, in the element's own steps.
struct TMixerVolumes {
    std::string Card;  // "hw:0"
    TMixerLine Line = TMixerLine::Master;
    std::vector<long> Channels;
};

// The sound system under the mixer functions. A machine without sound cards
// reads nothing and writes nowhere.
class TMixerPort {
public:
    virtual ~TMixerPort() = default;
    virtual std::vector<TMixerVolumes> Read(TMixerLine Line) = 0;
    // Volume (0..65535) to every channel of the line's element on every card.
    virtual void Write(TMixerLine Line, uint32_t Volume) = 0;
    virtual void Restore(const std::vector<TMixerVolumes>& Volumes) = 0;
};

// The ALSA simple mixer. Every failing call is logged as
// "!Mixer Error:[code] call" and the walk goes on.
std::unique_ptr<TMixerPort> CreateAlsaMixerPort();

class TMixer {
public:
    explicit TMixer(std::unique_ptr<TMixerPort> Port = CreateAlsaMixerPort());

    // Both volumes are remembered before the first change.
    void SetMasterVolume(int Percent);
    void SetWaveVolume(int Percent);
    // Puts the remembered volumes back; nothing when none were changed.
    void RestoreVolumes();
    bool Saved() const { return FSaved; }

private:
    void Remember();

    std::unique_ptr<TMixerPort> FPort;
    bool FSaved = false;
    // Per card and element, so that every card gets its own volume back.
    std::vector<TMixerVolumes> FSavedVolumes;
};
