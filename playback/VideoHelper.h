// The picture entities of a playing file with video: brightness, contrast
// and saturation (each with up and down steps) and the video decoder's settings.
// They start at the values the graph reports and are made afresh for every
// file; changing them changes the picture only where something in the graph
// can adjust it. Lives exactly as long as the engine's entities.
#pragma once

#include "Entities.h"
#include "VideoAdjustments.h"

#include <memory>
#include <string_view>

// Brightness after one step of Step from Current, kept within 0..100.
int64_t SteppedPictureValue(int64_t Current, int64_t Step);

class TVideoHelper {
public:
    // "Video.BrightnessUp" and "Video.BrightnessDown" move by this much,
    // and so do the contrast and saturation steps.
    static constexpr int BrightnessStep = 5;
    static constexpr int PictureStep = BrightnessStep;

    TVideoHelper(TEntityManager* Entities, TVideoAdjustments* Graph);
    ~TVideoHelper();
    TVideoHelper(const TVideoHelper&) = delete;
    TVideoHelper& operator=(const TVideoHelper&) = delete;

private:
    void OnBrightness(TEntityHolder* Sender);
    void OnContrast(TEntityHolder* Sender);
    void OnSaturation(TEntityHolder* Sender);
    void OnDecoderSettings(TEntityHolder* Sender);
    // +PictureStep for the Up name, -PictureStep for the Down name, else 0.
    static int64_t StepOf(TEntityHolder* Sender, std::string_view Up, std::string_view Down);

    TEntityManager* FEntities;
    TVideoAdjustments* FGraph;
    std::unique_ptr<TBaseEntity> FBrightness;
    std::unique_ptr<TBaseEntity> FBrightnessUp;
    std::unique_ptr<TBaseEntity> FBrightnessDown;
    std::unique_ptr<TBaseEntity> FContrast;
    std::unique_ptr<TBaseEntity> FContrastUp;
    std::unique_ptr<TBaseEntity> FContrastDown;
    std::unique_ptr<TBaseEntity> FSaturation;
    std::unique_ptr<TBaseEntity> FSaturationUp;
    std::unique_ptr<TBaseEntity> FSaturationDown;
    std::unique_ptr<TBaseEntity> FDecoderSettings;
};
