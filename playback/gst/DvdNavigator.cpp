/*
 * Builds the DVD navigator bin (rsndvdbin) for a folder, and drives it by sending navigation
 * commands and pointer events upstream into its "video" pad. Inner elements that have a
 * "fast-start" property get it switched off as the bin adds them. Title queries and title seeks go
 * straight to the inner element that has that property, in the format registered under the nick
 * "title". Time queries turn nanoseconds into 100 ns units. The geometry helpers map a control
 * point into frame pixels and fit the picture into a placement, using the size and pixel aspect
 * read from the video pad's current caps.
 */
#include "DvdNavigator.h"

#include "MultiLog.h"

#include <gst/video/navigation.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The navigator's source runs the disc's first-play program only with
// fast-start off; the source exists only once the bin has built itself.
void OnElementAdded(GstBin*, GstBin*, GstElement* Element, gpointer)
{
    // The signal fires for every element added at any depth of the bin, so only elements that have
    // the property are touched.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(Element), "fast-start"))
        g_object_set(Element, "fast-start", FALSE, nullptr);
}

TPadPtr VideoOutput(GstElement* Navigator)
{
    // A null navigator gives an empty pointer; otherwise the pad reference belongs to TPadPtr.
    return TPadPtr(Navigator ? gst_element_get_static_pad(Navigator, "video") : nullptr);
}

bool SendUpstream(GstElement* Navigator, GstEvent* Event)
{
    TPadPtr Pad = VideoOutput(Navigator);
    if (!Pad) {
        // gst_pad_send_event takes the event over, so without a pad it is released here; callers
        // never have to free it.
        gst_event_unref(Event);
        return false;
    }
    return gst_pad_send_event(Pad.get(), Event);
}

// The disc reader inside the navigator, the one element that knows titles:
// asked directly, nothing on the way has to pass a question in a format of
// its own.
TElementPtr DvdReader(GstElement* Navigator)
{
    if (!Navigator || !GST_IS_BIN(Navigator))
        return TElementPtr();
    TIteratorPtr Elements(gst_bin_iterate_recurse(GST_BIN(Navigator)));
    GValue Item = G_VALUE_INIT;
    TElementPtr Found;
    bool Done = false;
    // The loop stops at the first match; on RESYNC the bin changed meanwhile and iteration starts
    // over.
    while (!Done && !Found) {
        switch (gst_iterator_next(Elements.get(), &Item)) {
        case GST_ITERATOR_OK: {
            auto* Element = GST_ELEMENT(g_value_get_object(&Item));
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(Element), "fast-start"))
                Found.reset(GST_ELEMENT(gst_object_ref(Element)));
            g_value_reset(&Item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(Elements.get());
            break;
        default:
            Done = true;
            break;
        }
    }
    g_value_unset(&Item);
    return Found;
}

GstFormat DvdTitleFormat()
{
    // Registered by the navigator's plugin; unknown until it is loaded.
    return gst_format_get_by_nick("title");
}

}  // namespace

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

QRect PictureInPlacement(QRect Placement, QSize Frame, double PixelAspect)
{
    if (Placement.isEmpty() || Frame.isEmpty() || !(PixelAspect > 0))
        return Placement;
    // Shape is the displayed width over the height. A 720x576 frame at 64/45 gives 720*64/45/576 ≈
    // 1.78.
    const double Shape = Frame.width() * PixelAspect / Frame.height();
    // With a placement of 800x400 and shape 1.78, 800 > 711, so Width = 711 and the picture starts
    // (800-711)/2 = 44 pixels in.
    if (Placement.width() > Placement.height() * Shape) {
        // Wider than the picture: bars left and right.
        const int Width = std::max(1, static_cast<int>(std::lround(Placement.height() * Shape)));
        return QRect(Placement.left() + (Placement.width() - Width) / 2, Placement.top(), Width, Placement.height());
    }
    // The placement is no wider than the picture, so the bars go above and below. The max keeps at
    // least one pixel for extreme shapes.
    const int Height = std::max(1, static_cast<int>(std::lround(Placement.width() / Shape)));
    return QRect(Placement.left(), Placement.top() + (Placement.height() - Height) / 2, Placement.width(), Height);
}

TElementPtr MakeDvdNavigator(const std::string& Folder)
{
    TElementPtr Navigator = MakeElement("rsndvdbin", "dvdnavigator");
    if (!Navigator)
        return Navigator;
    g_object_set(Navigator.get(), "device", Folder.c_str(), nullptr);
    // The element that needs fast-start off exists only once the bin has built itself, so it is
    // caught on addition rather than set here.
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

std::optional<int> DvdMenuKeyCommand(const std::string& Key)
{
    static constexpr std::pair<const char*, GstNavigationCommand> Commands[] = {
        {"Up", GST_NAVIGATION_COMMAND_UP},       {"Down", GST_NAVIGATION_COMMAND_DOWN},
        {"Left", GST_NAVIGATION_COMMAND_LEFT},   {"Right", GST_NAVIGATION_COMMAND_RIGHT},
        {"Select", GST_NAVIGATION_COMMAND_ACTIVATE},
    };
    // The command is returned as an int, which SendDvdCommand casts back.
    for (const auto& [Name, Command] : Commands)
        if (Key == Name)
            return Command;
    return std::nullopt;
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
        // The loop ends at the first ACTIVATE among the commands the navigator offers in its
        // current state.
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
    // Nanoseconds become 100 ns units: one second, 1,000,000,000 ns, becomes 10,000,000.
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

std::optional<int> QueryDvdTitle(GstElement* Navigator)
{
    const GstFormat Format = DvdTitleFormat();
    TElementPtr Reader = DvdReader(Navigator);
    gint64 Value = 0;
    // An undefined format means the plugin is not loaded. Values outside 0..99 count as no answer.
    if (Format == GST_FORMAT_UNDEFINED || !Reader || !gst_element_query_position(Reader.get(), Format, &Value)
        || Value < 0 || Value > 99)
        return std::nullopt;
    return static_cast<int>(Value);
}

bool PlayDvdTitle(GstElement* Navigator, int Title)
{
    const GstFormat Format = DvdTitleFormat();
    TElementPtr Reader = DvdReader(Navigator);
    if (Format == GST_FORMAT_UNDEFINED || !Reader || Title < 1)
        return false;
    // This is a flushing seek that sets the position in title format to Title, with no stop
    // position.
    return gst_element_send_event(Reader.get(), gst_event_new_seek(1.0, Format, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                                                   Title, GST_SEEK_TYPE_NONE, -1));
}

QSize DvdFrameSize(GstElement* Navigator)
{
    TPadPtr Pad = VideoOutput(Navigator);
    TCapsPtr Caps(Pad ? gst_pad_get_current_caps(Pad.get()) : nullptr);
    if (!Caps || gst_caps_is_empty(Caps.get()))
        return {};
    int Width = 0, Height = 0;
    // Only the first structure of the caps is read.
    const GstStructure* S = gst_caps_get_structure(Caps.get(), 0);
    if (!gst_structure_get_int(S, "width", &Width) || !gst_structure_get_int(S, "height", &Height))
        return {};
    return QSize(Width, Height);
}

double DvdPixelAspect(GstElement* Navigator)
{
    TPadPtr Pad = VideoOutput(Navigator);
    TCapsPtr Caps(Pad ? gst_pad_get_current_caps(Pad.get()) : nullptr);
    if (!Caps || gst_caps_is_empty(Caps.get()))
        return 0;
    int Numerator = 0, Denominator = 0;
    if (!gst_structure_get_fraction(gst_caps_get_structure(Caps.get(), 0), "pixel-aspect-ratio", &Numerator, &Denominator)
        || Numerator <= 0 || Denominator <= 0)
        return 0;
    // 64:45 gives about 1.422. A missing or non-positive part gives 0, which PictureInPlacement
    // treats as an unknown aspect.
    return static_cast<double>(Numerator) / Denominator;
}
