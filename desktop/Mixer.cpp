/*
 * Sets and restores the playback volume of the ALSA simple-mixer elements "Master" and "PCM" on
 * each card that snd_card_next lists. TMixer works only through a TMixerPort. The ALSA port
 * reopens and reloads every card on each Read, Write or Restore, so no mixer handle outlives a
 * call. A percent goes through ScaleVolume to 0..65535 and then through MixerStep into each card's
 * own step range. Remember takes one snapshot of both lines before the first change, and
 * RestoreVolumes writes that snapshot back only if it was taken.
 */
#include "Mixer.h"

#include "MultiLog.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <cstdio>

uint32_t ScaleVolume(int Percent)
{
    const int Clamped = std::clamp(Percent, 0, 100);
    // The multiply happens in 32 bits and the division truncates: 50 gives 3276750 / 100 = 32767,
    // 150 is clamped to 100 and gives 65535, and -5 gives 0.
    return static_cast<uint32_t>(Clamped) * 65535u / 100u;
}

long MixerStep(uint32_t Volume, long Min, long Max)
{
    // An element with a single step, or with an inverted range, gets Min whatever the volume.
    if (Max <= Min)
        return Min;
    const uint32_t Clamped = std::min<uint32_t>(Volume, 65535u);
    // 128-bit: the span of a 64-bit range times 65535 does not fit in 64.
    const __int128 Span = static_cast<__int128>(Max) - Min;
    // Adding 32767 before dividing rounds to the nearest step. With Min 0, Max 31 and Volume
    // 32768, this is (31 * 32768 + 32767) / 65535 = 1048575 / 65535 = 16. Volume 0 gives Min and
    // 65535 gives exactly Max.
    return static_cast<long>(Min + (Span * Clamped + 32767) / 65535);
}

namespace {

void MixerError(int Code, const char* Call)
{
    char Text[96];
    // A negative ALSA code cast to unsigned prints as its two's-complement hex, so -2 appears as
    // fffffffe.
    std::snprintf(Text, sizeof Text, "!Mixer Error:[%.8x] %s", static_cast<unsigned>(Code), Call);
    LogWrite(Text);
}

// Lets every early return in OpenCard, and the end of each loop pass in the port methods, close
// the mixer without an explicit call.
struct TMixerCloser {
    void operator()(snd_mixer_t* Mixer) const { snd_mixer_close(Mixer); }
};
using TMixerHandle = std::unique_ptr<snd_mixer_t, TMixerCloser>;

const char* ElementName(TMixerLine Line)
{
    return Line == TMixerLine::Master ? "Master" : "PCM";
}

// The simple mixer of one card, loaded; none (logged) when that fails.
TMixerHandle OpenCard(const std::string& Card)
{
    snd_mixer_t* Raw = nullptr;
    int Code = snd_mixer_open(&Raw, 0);
    if (Code < 0) {
        MixerError(Code, "snd_mixer_open");
        return nullptr;
    }
    // Owning the handle right after the open means each later failure closes it when the handle is
    // dropped on return.
    TMixerHandle Mixer(Raw);
    if ((Code = snd_mixer_attach(Raw, Card.c_str())) < 0) {
        MixerError(Code, "snd_mixer_attach");
        return nullptr;
    }
    // The simple-element class must be registered and the mixer loaded before snd_mixer_find_selem
    // can see "Master" or "PCM".
    if ((Code = snd_mixer_selem_register(Raw, nullptr, nullptr)) < 0) {
        MixerError(Code, "snd_mixer_selem_register");
        return nullptr;
    }
    if ((Code = snd_mixer_load(Raw)) < 0) {
        MixerError(Code, "snd_mixer_load");
        return nullptr;
    }
    return Mixer;
}

snd_mixer_elem_t* FindElement(snd_mixer_t* Mixer, TMixerLine Line)
{
    snd_mixer_selem_id_t* Id = nullptr;
    // The id is stack storage that is freed when this function returns. The element returned
    // belongs to the mixer, not to the id.
    snd_mixer_selem_id_alloca(&Id);
    snd_mixer_selem_id_set_index(Id, 0);
    snd_mixer_selem_id_set_name(Id, ElementName(Line));
    snd_mixer_elem_t* Element = snd_mixer_find_selem(Mixer, Id);
    // An element without a playback volume counts as absent, so all three port methods skip that
    // card.
    return Element && snd_mixer_selem_has_playback_volume(Element) ? Element : nullptr;
}

std::vector<std::string> SoundCards()
{
    std::vector<std::string> Cards;
    // Starting at -1 asks snd_card_next for the first card. It sets Card to -1 after the last one.
    // An error ends the walk but keeps the cards already found.
    int Card = -1;
    while (true) {
        const int Code = snd_card_next(&Card);
        if (Code < 0) {
            MixerError(Code, "snd_card_next");
            break;
        }
        if (Card < 0)
            break;
        Cards.push_back("hw:" + std::to_string(Card));
    }
    return Cards;
}

class TAlsaMixerPort : public TMixerPort {
public:
    std::vector<TMixerVolumes> Read(TMixerLine Line) override
    {
        std::vector<TMixerVolumes> Result;
        for (const std::string& Card : SoundCards()) {
            TMixerHandle Mixer = OpenCard(Card);
            // The handle stays alive for the rest of this pass, because Element points into it.
            snd_mixer_elem_t* Element = Mixer ? FindElement(Mixer.get(), Line) : nullptr;
            if (!Element)
                continue;
            // A card whose element exists but whose reads all fail still yields an entry, with no
            // channels.
            TMixerVolumes Volumes{Card, Line, {}};
            // Channels is indexed by the ALSA channel id. Gaps and failed reads below a later good
            // channel are filled with -1, so if only channel 2 reads, the result is {-1, -1, v}. A
            // failed read at the end adds nothing.
            for (int Channel = 0; Channel <= SND_MIXER_SCHN_LAST; ++Channel) {
                const auto Id = static_cast<snd_mixer_selem_channel_id_t>(Channel);
                if (!snd_mixer_selem_has_playback_channel(Element, Id))
                    continue;
                long Value = 0;
                const int Code = snd_mixer_selem_get_playback_volume(Element, Id, &Value);
                if (Code < 0) {
                    MixerError(Code, "snd_mixer_selem_get_playback_volume");
                    continue;
                }
                Volumes.Channels.resize(static_cast<size_t>(Channel) + 1, -1);
                Volumes.Channels[static_cast<size_t>(Channel)] = Value;
            }
            Result.push_back(std::move(Volumes));
        }
        return Result;
    }

    void Write(TMixerLine Line, uint32_t Volume) override
    {
        for (const std::string& Card : SoundCards()) {
            TMixerHandle Mixer = OpenCard(Card);
            snd_mixer_elem_t* Element = Mixer ? FindElement(Mixer.get(), Line) : nullptr;
            if (!Element)
                continue;
            long Min = 0;
            long Max = 0;
            // The range is read per card, so one Volume becomes a different step on cards with
            // different ranges.
            int Code = snd_mixer_selem_get_playback_volume_range(Element, &Min, &Max);
            if (Code < 0) {
                MixerError(Code, "snd_mixer_selem_get_playback_volume_range");
                continue;
            }
            // One step goes to every channel, so any difference between the channels is flattened.
            Code = snd_mixer_selem_set_playback_volume_all(Element, MixerStep(Volume, Min, Max));
            if (Code < 0)
                MixerError(Code, "snd_mixer_selem_set_playback_volume_all");
        }
    }

    void Restore(const std::vector<TMixerVolumes>& Volumes) override
    {
        for (const TMixerVolumes& Saved : Volumes) {
            // Cards are reopened by the name saved in the snapshot, not found by a new
            // enumeration.
            TMixerHandle Mixer = OpenCard(Saved.Card);
            snd_mixer_elem_t* Element = Mixer ? FindElement(Mixer.get(), Saved.Line) : nullptr;
            if (!Element)
                continue;
            for (size_t Channel = 0; Channel < Saved.Channels.size(); ++Channel) {
                if (Saved.Channels[Channel] < 0)
                    continue;  // a channel that could not be read
                const int Code = snd_mixer_selem_set_playback_volume(
                    Element, static_cast<snd_mixer_selem_channel_id_t>(Channel), Saved.Channels[Channel]);
                if (Code < 0)
                    MixerError(Code, "snd_mixer_selem_set_playback_volume");
            }
        }
    }
};

}  // namespace

std::unique_ptr<TMixerPort> CreateAlsaMixerPort()
{
    return std::make_unique<TAlsaMixerPort>();
}

TMixer::TMixer(std::unique_ptr<TMixerPort> Port) : FPort(std::move(Port)) {}

// Only the first call snapshots anything, so a restore goes back to the volumes from before the
// first change, not to any value in between. Master entries come first, then Wave.
void TMixer::Remember()
{
    if (FSaved)
        return;
    FSavedVolumes = FPort->Read(TMixerLine::Master);
    std::vector<TMixerVolumes> Wave = FPort->Read(TMixerLine::Wave);
    FSavedVolumes.insert(FSavedVolumes.end(), std::make_move_iterator(Wave.begin()), std::make_move_iterator(Wave.end()));
    FSaved = true;
}

void TMixer::SetMasterVolume(int Percent)
{
    Remember();
    FPort->Write(TMixerLine::Master, ScaleVolume(Percent));
}

void TMixer::SetWaveVolume(int Percent)
{
    Remember();
    FPort->Write(TMixerLine::Wave, ScaleVolume(Percent));
}

void TMixer::RestoreVolumes()
{
    // FSaved is not cleared here, so each later call writes the same snapshot again.
    if (FSaved)
        FPort->Restore(FSavedVolumes);
}
