// The arithmetic of the graph helper that needs no pipeline: the volume and
// panorama factors of the audio chains, the missing-codec key of a stream
// that no decoder took and what a user is told of an error while playing.
#include "GraphHelper.h"

#include "GstHandles.h"
#include "MediaDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double VolumeFactor(int Level)
{
    if (Level <= -10000)
        return 0.0;
    return std::pow(10.0, std::min(Level, 0) / 2000.0);
}

double PanoramaFactor(int Balance)
{
    return std::clamp(Balance, -10000, 10000) / 10000.0;
}

namespace {

std::string HexKey(const char* Prefix, const char* Format, uint32_t Value)
{
    char Digits[16];
    std::snprintf(Digits, sizeof Digits, Format, Value);
    return std::string(Prefix) + Digits;
}

// An integer field that a demuxer fills with the raw code of a format it
// cannot describe ("fourcc" of the AVI demuxer's unknown video, "codec_id"
// of its unknown audio).
bool RawCodeField(const GstStructure* S, const char* Name, uint32_t& Code)
{
    int Signed = 0;
    unsigned Unsigned = 0;
    if (gst_structure_get_int(S, Name, &Signed)) {
        Code = static_cast<uint32_t>(Signed);
        return true;
    }
    if (gst_structure_get_uint(S, Name, &Unsigned)) {
        Code = Unsigned;
        return true;
    }
    return false;
}

}  // namespace

std::string MissingCodecKey(const std::string& CapsText, const std::string& Extension)
{
    TGraphHelper::InitFramework();
    const std::string Ext = !Extension.empty() && Extension[0] == '.' ? Extension.substr(1) : Extension;
    const std::string ExtKey = Ext.empty() ? std::string() : "ext=" + Ext;

    TCapsPtr Caps(gst_caps_from_string(CapsText.c_str()));
    if (!Caps || gst_caps_is_empty(Caps.get()) || gst_caps_is_any(Caps.get()))
        return ExtKey;
    const GstStructure* S = gst_caps_get_structure(Caps.get(), 0);
    const std::string Name = gst_structure_get_name(S);

    uint32_t Code = 0;
    if (Name.rfind("video/", 0) == 0) {
        if (RawCodeField(S, "fourcc", Code) && Code != 0)
            return HexKey("vidc=", "%.8x", Code);
        // A format the demuxer knows but nothing here decodes keeps its
        // FOURCC, so a decoder shipped beside the program can be found.
        if (Name != "video/x-raw" && (Code = VideoCapsFourCC(CapsText)) != 0)
            return HexKey("vidc=", "%.8x", Code);
    } else if (Name.rfind("audio/", 0) == 0) {
        if (RawCodeField(S, "codec_id", Code) && Code <= 0xFFFF)
            return HexKey("audc=", "%.4x", Code);
        if (Name != "audio/x-raw" && (Code = AudioCapsFormatTag(CapsText)) != 0)
            return HexKey("audc=", "%.4x", Code);
    }
    return ExtKey;
}

std::string PlayFailureReason(const std::string& Domain, int Code, bool FromSink)
{
    // An output that fails (a device unplugged, a window gone) is the
    // output's fault whatever it reports.
    if (FromSink)
        return LoadReason::PlayOutput;
    if (Domain == "gst-resource-error-quark") {
        switch (Code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_SEEK:
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return LoadReason::PlayRead;
        default:
            return LoadReason::PlayOutput;
        }
    }
    if (Domain == "gst-stream-error-quark")
        return LoadReason::PlayDecoder;
    return LoadReason::PlayFailed;
}
