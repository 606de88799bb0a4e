/*
 * Creates the ten picture entities, starting the three value entities at what the graph reports on
 * a 0..100 range and the up, down and settings ones as zero-range triggers, and registers them
 * under their "Video.*" names. Each value entity shares one handler with its own up and down
 * triggers; the handler tells them apart by the sender's name, writes any stepped value back
 * through the entity manager, then sends the current value to the graph with -1 for the other two
 * properties. The destructor clears only the names that still hold these entities.
 */
#include "VideoHelper.h"

#include "TextUtils.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view BrightnessName = "Video.Brightness";
constexpr std::string_view BrightnessUpName = "Video.BrightnessUp";
constexpr std::string_view BrightnessDownName = "Video.BrightnessDown";
constexpr std::string_view ContrastName = "Video.Contrast";
constexpr std::string_view ContrastUpName = "Video.ContrastUp";
constexpr std::string_view ContrastDownName = "Video.ContrastDown";
constexpr std::string_view SaturationName = "Video.Saturation";
constexpr std::string_view SaturationUpName = "Video.SaturationUp";
constexpr std::string_view SaturationDownName = "Video.SaturationDown";
constexpr std::string_view DecoderSettingsName = "Video.DecoderSettings";

// Clamps an entity's value before it goes to the graph, so a value set outside 0..100 is still
// sent in range.
int PictureValue(int64_t Value) { return static_cast<int>(std::clamp<int64_t>(Value, 0, 100)); }

}  // namespace

// 98 plus a step of 5 gives 100, and 3 minus 5 gives 0.
int64_t SteppedPictureValue(int64_t Current, int64_t Step) { return std::clamp<int64_t>(Current + Step, 0, 100); }

TVideoHelper::TVideoHelper(TEntityManager* Entities, TVideoAdjustments* Graph) : FEntities(Entities), FGraph(Graph)
{
    // The graph must be non-null: its current values are read here, before any entity exists.
    const TPictureValues Now = FGraph->GetVideoProperties();
    FBrightness = std::make_unique<TBaseEntity>(0, Now.Brightness, 100, TEntityEvent(this, &TVideoHelper::OnBrightness));
    // Zero range: these triggers only report that they fired, and their own value is never read.
    FBrightnessUp = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnBrightness));
    FBrightnessDown = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnBrightness));
    FContrast = std::make_unique<TBaseEntity>(0, Now.Contrast, 100, TEntityEvent(this, &TVideoHelper::OnContrast));
    FContrastUp = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnContrast));
    FContrastDown = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnContrast));
    FSaturation = std::make_unique<TBaseEntity>(0, Now.Saturation, 100, TEntityEvent(this, &TVideoHelper::OnSaturation));
    FSaturationUp = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnSaturation));
    FSaturationDown = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnSaturation));
    FDecoderSettings = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoHelper::OnDecoderSettings));
    FEntities->SetEntity(BrightnessName, FBrightness.get());
    FEntities->SetEntity(BrightnessUpName, FBrightnessUp.get());
    FEntities->SetEntity(BrightnessDownName, FBrightnessDown.get());
    FEntities->SetEntity(ContrastName, FContrast.get());
    FEntities->SetEntity(SaturationName, FSaturation.get());
    FEntities->SetEntity(DecoderSettingsName, FDecoderSettings.get());
    FEntities->SetEntity(ContrastUpName, FContrastUp.get());
    FEntities->SetEntity(ContrastDownName, FContrastDown.get());
    FEntities->SetEntity(SaturationUpName, FSaturationUp.get());
    FEntities->SetEntity(SaturationDownName, FSaturationDown.get());
}

TVideoHelper::~TVideoHelper()
{
    // Only names still holding our entities are emptied.
    auto Take = [this](std::string_view Name, TEntity* Entity) {
        // A name that another owner has registered since keeps that owner's entity.
        if (FEntities->GetHolder(Name)->Entity == Entity)
            FEntities->SetEntity(Name, static_cast<TEntity*>(nullptr));
    };
    Take(BrightnessName, FBrightness.get());
    Take(BrightnessUpName, FBrightnessUp.get());
    Take(BrightnessDownName, FBrightnessDown.get());
    Take(ContrastName, FContrast.get());
    Take(SaturationName, FSaturation.get());
    Take(DecoderSettingsName, FDecoderSettings.get());
    Take(ContrastUpName, FContrastUp.get());
    Take(ContrastDownName, FContrastDown.get());
    Take(SaturationUpName, FSaturationUp.get());
    Take(SaturationDownName, FSaturationDown.get());
}

void TVideoHelper::OnBrightness(TEntityHolder* Sender)
{
    if (!Sender)
        return;
    int64_t Step = 0;
    // Up and down move the brightness through the manager, so whatever shows "Video.Brightness"
    // gets the new value; the plain name only resends the current value, and any other name or a
    // null sender returns without calling the graph.
    if (SameText(Sender->Name, BrightnessUpName))
        Step = BrightnessStep;
    else if (SameText(Sender->Name, BrightnessDownName))
        Step = -BrightnessStep;
    else if (!SameText(Sender->Name, BrightnessName))
        return;
    if (Step != 0)
        FEntities->SetValue(BrightnessName, SteppedPictureValue(FBrightness->Value, Step));
    // Only brightness is passed; -1 leaves contrast and saturation as the graph has them.
    FGraph->SetVideoProperties(PictureValue(FBrightness->Value), -1, -1);
}

int64_t TVideoHelper::StepOf(TEntityHolder* Sender, std::string_view Up, std::string_view Down)
{
    if (Sender && SameText(Sender->Name, Up))
        return PictureStep;
    if (Sender && SameText(Sender->Name, Down))
        return -PictureStep;
    // A null sender or any other name gives 0, which the callers treat as resending the current
    // value without a step.
    return 0;
}

void TVideoHelper::OnContrast(TEntityHolder* Sender)
{
    // Unlike brightness, every sender reaches the graph call below, so a foreign name still
    // resends the current contrast.
    if (const int64_t Step = StepOf(Sender, ContrastUpName, ContrastDownName))
        FEntities->SetValue(ContrastName, SteppedPictureValue(FContrast->Value, Step));
    FGraph->SetVideoProperties(-1, PictureValue(FContrast->Value), -1);
}

void TVideoHelper::OnSaturation(TEntityHolder* Sender)
{
    if (const int64_t Step = StepOf(Sender, SaturationUpName, SaturationDownName))
        FEntities->SetValue(SaturationName, SteppedPictureValue(FSaturation->Value, Step));
    FGraph->SetVideoProperties(-1, -1, PictureValue(FSaturation->Value));
}

// The sender does not matter; the graph decides whether there is a decoder dialog to show.
void TVideoHelper::OnDecoderSettings(TEntityHolder*) { FGraph->ShowVideoDecoderSettings(); }
