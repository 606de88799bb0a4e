// The picture entities of a playing file with video: brightness (with up
// and down steps), contrast, saturation and the video decoder's settings.
// They start at the values the graph reports and are made afresh for every
// file; changing them changes the picture only where something in the graph
// can adjust it. Lives exactly as long as the engine's entities.
#pragma once

#include "Entities.h"
#include "VideoAdjustments.h"

#include <memory>

// Brightness after one step of Step from Current, kept within 0..100.
int64_t SteppedPictureValue(int64_t Current, int64_t Step);

class TVideoHelper {
public:
    // "Video.BrightnessUp" and "Video.BrightnessDown" move by this much.
    static constexpr int BrightnessStep = 5;

    TVideoHelper(TEntityManager* Entities, TVideoAdjustments* Graph);
    ~TVideoHelper();
    TVideoHelper(const TVideoHelper&) = delete;
    TVideoHelper& operator=(const TVideoHelper&) = delete;

private:
    void OnBrightness(TEntityHolder* Sender);
    void OnContrast(TEntityHolder* Sender);
    void OnSaturation(TEntityHolder* Sender);
    void OnDecoderSettings(TEntityHolder* Sender);

    TEntityManager* FEntities;
    TVideoAdjustments* FGraph;
    std::unique_ptr<TBaseEntity> FBrightness;
    std::unique_ptr<TBaseEntity> FBrightnessUp;
    std::unique_ptr<TBaseEntity> FBrightnessDown;
    std::unique_ptr<TBaseEntity> FContrast;
    std::unique_ptr<TBaseEntity> FSaturation;
    std::unique_ptr<TBaseEntity> FDecoderSettings;
};
