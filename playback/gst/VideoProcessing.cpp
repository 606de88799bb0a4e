/*
 * Reads and writes brightness, contrast and saturation through the colour-balance channels of the
 * element DetectVideoProcessor picks: the chain's balance element when it offers channels, else
 * the decoder. Each property's channel is found by a word in its label. ReadPicture converts raw
 * channel values to the program's 0 to 100 scale and WritePicture converts back. A missing channel
 * is reported as a named step such as "DivX5.GetBrightness", and the remaining properties still
 * run.
 */
#include "VideoProcessing.h"

#include "TextUtils.h"

#include <gst/video/colorbalance.h>

#include <array>
#include <string_view>

namespace {

// WritePicture pairs its Requested array with this table by position, so the order Brightness,
// Contrast, Saturation must stay the same in both.
struct TPropertyNames {
    TPictureProperty Property;
    const char* Word;  // found in the channel's label, in any letter case
    const char* Name;  // in step texts
};
constexpr std::array<TPropertyNames, 3> Properties{{
    {TPictureProperty::Brightness, "BRIGHTNESS", "Brightness"},
    {TPictureProperty::Contrast, "CONTRAST", "Contrast"},
    {TPictureProperty::Saturation, "SATURATION", "Saturation"},
}};

// A case-blind search at every offset: "BRIGHTNESS" matches "XV_BRIGHTNESS" at offset 3.
bool ContainsWord(std::string_view Label, std::string_view Word)
{
    if (Label.size() < Word.size())
        return false;
    for (size_t At = 0; At + Word.size() <= Label.size(); ++At)
        if (SameText(Label.substr(At, Word.size()), Word))
            return true;
    return false;
}

// The channel of Element for Word ("BRIGHTNESS" matches "XV_BRIGHTNESS"
// too); the element owns it.
GstColorBalanceChannel* FindChannel(GstElement* Element, const char* Word)
{
    if (!Element || !GST_IS_COLOR_BALANCE(Element))
        return nullptr;
    // The first channel whose label holds the word wins; later matches are never looked at.
    for (const GList* Item = gst_color_balance_list_channels(GST_COLOR_BALANCE(Element)); Item; Item = Item->next) {
        auto* Channel = static_cast<GstColorBalanceChannel*>(Item->data);
        if (Channel && Channel->label && ContainsWord(Channel->label, Word))
            return Channel;
    }
    return nullptr;
}

bool OffersColorBalance(GstElement* Element)
{
    // An element with the interface but an empty channel list does not count.
    return Element && GST_IS_COLOR_BALANCE(Element) && gst_color_balance_list_channels(GST_COLOR_BALANCE(Element));
}

// The steps of the decoder layouts are named after them ("DivX4.GetContrast").
std::string StepText(TVideoProcessorKind Kind, const char* Verb, const char* Property)
{
    // Every kind other than DivX4 and DivX5, Unknown included, is named "VideoProc".
    const char* Layout = Kind == TVideoProcessorKind::DivX4 ? "DivX4" : Kind == TVideoProcessorKind::DivX5 ? "DivX5" : "VideoProc";
    return std::string(Layout) + "." + Verb + Property;
}

}  // namespace

TVideoProcessor DetectVideoProcessor(GstElement* Balance, GstElement* Decoder)
{
    TVideoProcessor Found;
    const bool HasBalance = OffersColorBalance(Balance);
    // The balance element takes precedence; the decoder is asked only when the balance offers no
    // channels.
    const bool DecoderAdjusts = !HasBalance && OffersColorBalance(Decoder);
    bool FromZero = false;
    if (DecoderAdjusts)
        if (GstColorBalanceChannel* Brightness = FindChannel(Decoder, "BRIGHTNESS"))
            FromZero = Brightness->min_value >= 0;
    Found.Kind = ChooseVideoProcessor(HasBalance, DecoderAdjusts, FromZero);
    Found.Component = HasBalance ? Balance : DecoderAdjusts ? Decoder : nullptr;
    return Found;
}

TPictureValues ReadPicture(const TVideoProcessor& Processor, const TStepFailed& Failed)
{
    TPictureValues Values;
    // Without a processor the defaults in TPictureValues come back untouched, and nothing is
    // reported.
    if (Processor.Kind == TVideoProcessorKind::Unknown || !Processor.Component)
        return Values;
    GstColorBalance* Balance = GST_COLOR_BALANCE(Processor.Component);
    for (const TPropertyNames& Names : Properties) {
        GstColorBalanceChannel* Channel = FindChannel(Processor.Component, Names.Word);
        if (!Channel) {
            if (Failed)
                Failed(StepText(Processor.Kind, "Get", Names.Name));
            continue;
        }
        const int Raw = gst_color_balance_get_value(Balance, Channel);
        // Only VideoProc values are first mapped from the channel's own range; the decoder layouts
        // read the raw channel value directly.
        const int Value = Processor.Kind == TVideoProcessorKind::VideoProc
                              ? ProcessorToProgram(Processor.Kind, Names.Property,
                                                   ChannelToProcessor(Raw, Channel->min_value, Channel->max_value))
                              : ProcessorToProgram(Processor.Kind, Names.Property, Raw);
        // Clamped to the program's scale, so a converted 130 becomes 100 and -5 becomes 0.
        const int Program = Value < 0 ? 0 : Value > 100 ? 100 : Value;
        switch (Names.Property) {
        case TPictureProperty::Brightness: Values.Brightness = Program; break;
        case TPictureProperty::Contrast: Values.Contrast = Program; break;
        case TPictureProperty::Saturation: Values.Saturation = Program; break;
        }
    }
    return Values;
}

void WritePicture(const TVideoProcessor& Processor, int Brightness, int Contrast, int Saturation,
                  const TStepFailed& Failed)
{
    if (Processor.Kind == TVideoProcessorKind::Unknown || !Processor.Component)
        return;
    GstColorBalance* Balance = GST_COLOR_BALANCE(Processor.Component);
    const std::array<int, 3> Requested{RequestedPictureValue(Brightness), RequestedPictureValue(Contrast),
                                       RequestedPictureValue(Saturation)};
    for (size_t I = 0; I < Properties.size(); ++I) {
        // A negative result from RequestedPictureValue leaves this property unchanged, and no step
        // is reported for it.
        if (Requested[I] < 0)
            continue;
        const TPropertyNames& Names = Properties[I];
        GstColorBalanceChannel* Channel = FindChannel(Processor.Component, Names.Word);
        if (!Channel) {
            if (Failed)
                Failed(StepText(Processor.Kind, "Set", Names.Name));
            continue;
        }
        const int Raw = ProgramToProcessor(Processor.Kind, Names.Property, Requested[I]);
        // The reverse of ReadPicture: VideoProc values are fitted into the channel's range, and
        // decoder values go through DecoderChannelValue.
        const int Value = Processor.Kind == TVideoProcessorKind::VideoProc
                              ? ProcessorToChannel(Raw, Channel->min_value, Channel->max_value)
                              : DecoderChannelValue(Raw, Channel->min_value, Channel->max_value);
        gst_color_balance_set_value(Balance, Channel, Value);
    }
}
