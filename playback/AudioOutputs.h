// What the audio entities need from a playing graph: how many audio tracks
// it renders, and a volume, a balance and a settings dialog per track. The
// GStreamer graph offers it; tests hand the audio helper a fake.
#pragma once

class TAudioOutputs {
public:
    virtual ~TAudioOutputs() = default;
    virtual int CountAudioRenderers() = 0;
    // Level in hundredths of a decibel: 0 full, -10000 silence.
    virtual void SetAudioVolume(int Index, int Level) = 0;
    // -10000 left only, 0 centre, 10000 right only.
    virtual void SetAudioBalance(int Index, int Balance) = 0;
    // The properties dialog of the Index-th audio decoder, if there is one.
    virtual void ShowAudioDecoderSettings(int Index) = 0;
};
