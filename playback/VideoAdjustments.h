// What the picture entities need from a playing graph: the current picture
// values, a way to change them and the video decoder's settings dialog. The
// GStreamer graph offers it; tests hand the video helper a fake.
#pragma once

// Picture values on the program's scale: 0..100, 50 neutral.
struct TPictureValues {
    int Brightness = 50;
    int Contrast = 50;
    int Saturation = 50;
};

class TVideoAdjustments {
public:
    virtual ~TVideoAdjustments() = default;
    // 50, 50, 50 when nothing in the graph adjusts the picture.
    virtual TPictureValues GetVideoProperties() = 0;
    // A negative value leaves that property as it is; above 100 counts as 100.
    virtual void SetVideoProperties(int Brightness, int Contrast, int Saturation) = 0;
    // The video decoder's properties dialog, if there is a decoder.
    virtual void ShowVideoDecoderSettings() = 0;
};
