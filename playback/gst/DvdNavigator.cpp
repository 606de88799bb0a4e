#include "DvdNavigator.h"

#include "MultiLog.h"

#include <gst/video/navigation.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

constexpr int64_t UnitsPerSecond = 10'000'000;

// The navigator's source runs the disc's first-play program only with
// fast-start off; the source exists only once the bin has built itself.
void OnElementAdded(GstBin*, GstBin*, GstElement* Element, gpointer)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(Element), "fast-start"))
        g_object_set(Element, "fast-start", FALSE, nullptr);
}

TPadPtr VideoOutput(GstElement* Navigator)
{
    return TPadPtr(Navigator ? gst_element_get_static_pad(Navigator, "video") : nullptr);
}

bool SendUpstream(GstElement* Navigator, GstEvent* Event)
{
    TPadPtr Pad = VideoOutput(Navigator);
    if (!Pad) {
        gst_event_unref(Event);
        return false;
    }
    return gst_pad_send_event(Pad.get(), Event);
}

}  // namespace

TDvdTimeCode DvdTimeCodeAt(int64_t Time)
{
    const int64_t Whole = std::max<int64_t>(Time, 0) / UnitsPerSecond;
    TDvdTimeCode Code;
    Code.Hours = static_cast<int>(Whole / 3600);
    Code.Minutes = static_cast<int>((Whole / 60) % 60);
    Code.Seconds = static_cast<int>(Whole % 60);
    Code.Frames = 1;
    return Code;
}

int64_t DvdTimeCodeToTime(const TDvdTimeCode& Code)
{
    return (int64_t(Code.Hours) * 3600 + int64_t(Code.Minutes) * 60 + Code.Seconds) * UnitsPerSecond;
}

std::optional<QPoint> ControlToVideo(QPoint Point, QRect Placement, QSize Frame)
{
    if (Placement.isEmpty() || Frame.isEmpty() || !Placement.contains(Point))
        return std::nullopt;
    // Pixel centres map onto pixel centres, so both edges stay inside.
    const double X = (Point.x() - Placement.left() + 0.5) * Frame.width() / Placement.width();
    const double Y = (Point.y() - Placement.top() + 0.5) * Frame.height() / Placement.height();
    return QPoint(std::clamp(static_cast<int>(std::floor(X)), 0, Frame.width() - 1),
                  std::clamp(static_cast<int>(std::floor(Y)), 0, Frame.height() - 1));
}

std::string DvdFolderOf(const std::string& FileName)
{
    namespace fs = std::filesystem;
    std::error_code Error;
    fs::path Path(FileName);
    if (fs::is_directory(Path, Error))
        return Path.string();
    fs::path Folder = Path.parent_path();
    std::string Name = Folder.filename().string();
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::toupper(C); });
    if (Name == "VIDEO_TS")
        Folder = Folder.parent_path();
    return Folder.empty() ? std::string(".") : Folder.string();
}

bool DvdFolderReadable(const std::string& Folder)
{
    std::error_code Error;
    const std::filesystem::path Ifo = std::filesystem::path(Folder) / "VIDEO_TS" / "VIDEO_TS.IFO";
    return std::filesystem::is_regular_file(Ifo, Error);
}

bool DvdManagerHasMenus(std::string_view Header)
{
    // The video manager's header: its identifier, and at 0xC8 the sector of
    // its menu table, 0 when it has no menus.
    constexpr size_t MenuTableAt = 0xC8;
    if (Header.size() < MenuTableAt + 4 || Header.substr(0, 12) != "DVDVIDEO-VMG")
        return false;
    uint32_t Sector = 0;
    for (size_t I = 0; I < 4; ++I)
        Sector = (Sector << 8) | static_cast<unsigned char>(Header[MenuTableAt + I]);
    return Sector != 0;
}

bool DvdHasTitleMenu(const std::string& Folder)
{
    std::ifstream File(std::filesystem::path(Folder) / "VIDEO_TS" / "VIDEO_TS.IFO", std::ios::binary);
    std::string Header(0x100, '\0');
    File.read(Header.data(), static_cast<std::streamsize>(Header.size()));
    Header.resize(static_cast<size_t>(std::max<std::streamsize>(File.gcount(), 0)));
    return DvdManagerHasMenus(Header);
}

TElementPtr MakeDvdNavigator(const std::string& Folder)
{
    TElementPtr Navigator = MakeElement("rsndvdbin", "dvdnavigator");
    if (!Navigator)
        return Navigator;
    g_object_set(Navigator.get(), "device", Folder.c_str(), nullptr);
    g_signal_connect(Navigator.get(), "deep-element-added", G_CALLBACK(&OnElementAdded), nullptr);
    return Navigator;
}

bool SendDvdCommand(GstElement* Navigator, int Command)
{
    return SendUpstream(Navigator, gst_navigation_event_new_command(static_cast<GstNavigationCommand>(Command)));
}

bool SendDvdPointer(GstElement* Navigator, bool Activate, QPoint VideoPoint)
{
    const double X = VideoPoint.x(), Y = VideoPoint.y();
    if (!Activate)
        return SendUpstream(Navigator, gst_navigation_event_new_mouse_move(X, Y, GST_NAVIGATION_MODIFIER_NONE));
    // The navigator activates a button when the button is let go over it.
    SendUpstream(Navigator, gst_navigation_event_new_mouse_button_press(1, X, Y, GST_NAVIGATION_MODIFIER_NONE));
    return SendUpstream(Navigator, gst_navigation_event_new_mouse_button_release(1, X, Y, GST_NAVIGATION_MODIFIER_NONE));
}

bool DvdMenuHasButtons(GstElement* Navigator)
{
    TPadPtr Pad = VideoOutput(Navigator);
    if (!Pad)
        return false;
    GstQuery* Query = gst_navigation_query_new_commands();
    bool Buttons = false;
    if (gst_pad_query(Pad.get(), Query)) {
        guint Count = 0;
        gst_navigation_query_parse_commands_length(Query, &Count);
        for (guint I = 0; I < Count && !Buttons; ++I) {
            GstNavigationCommand Command = GST_NAVIGATION_COMMAND_INVALID;
            Buttons = gst_navigation_query_parse_commands_nth(Query, I, &Command)
                      && Command == GST_NAVIGATION_COMMAND_ACTIVATE;
        }
    }
    gst_query_unref(Query);
    return Buttons;
}

bool QueryDvdPosition(GstElement* Navigator, int64_t& Time)
{
    gint64 Value = 0;
    if (!Navigator || !gst_element_query_position(Navigator, GST_FORMAT_TIME, &Value) || Value < 0)
        return false;
    Time = Value / 100;
    return true;
}

bool QueryDvdDuration(GstElement* Navigator, int64_t& Time)
{
    gint64 Value = 0;
    if (!Navigator || !gst_element_query_duration(Navigator, GST_FORMAT_TIME, &Value) || Value < 0)
        return false;
    Time = Value / 100;
    return true;
}

QSize DvdFrameSize(GstElement* Navigator)
{
    TPadPtr Pad = VideoOutput(Navigator);
    TCapsPtr Caps(Pad ? gst_pad_get_current_caps(Pad.get()) : nullptr);
    if (!Caps || gst_caps_is_empty(Caps.get()))
        return {};
    int Width = 0, Height = 0;
    const GstStructure* S = gst_caps_get_structure(Caps.get(), 0);
    if (!gst_structure_get_int(S, "width", &Width) || !gst_structure_get_int(S, "height", &Height))
        return {};
    return QSize(Width, Height);
}
