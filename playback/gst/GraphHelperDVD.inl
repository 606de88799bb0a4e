// DVD mode of the graph helper, part of GraphHelper.cpp's unit (it reaches
// the graph's internals): the navigator's pipeline, its time code, the
// title menu and the menu buttons under the pointer.

namespace {

// A seek inside a title waits this long, at most, for the navigator to
// show the new place before the position is read again.
constexpr GstClockTime DvdSeekWait = 2 * GST_SECOND;
// How far before the time asked the navigator may land (a stretch of the
// disc, its smallest unit of seeking, lasts about half a second).
constexpr int64_t DvdLandingSlack = 15'000'000;
// The navigator adds each of its streams when data first reaches it: the
// picture may preroll before the sound's stream is there. A disc whose
// menu has no sound never adds it; this long, at most, is waited for it.
constexpr GstClockTime DvdLateStreamWait = 2 * GST_SECOND;
// A jump to a title is the navigator's; this long, at most, is waited for
// it to say it plays the title.
constexpr int DvdTitleWaitMs = 3000;

}  // namespace

// The navigator's streams: the picture goes through the sub-picture
// overlay, which draws the menus' buttons and their highlight, sound into
// its chain. Runs in a streaming thread: links only.
void TGraphHelper::TImpl::OnDvdPad(GstElement*, GstPad* Pad, gpointer Data)
{
    auto* Self = static_cast<TImpl*>(Data);
    TGCharPtr Name(gst_pad_get_name(Pad));
    const std::string Kind = Name ? Name.get() : "";
    if (Kind == "video" || Kind == "subpicture") {
        std::lock_guard Guard(Self->Lock);
        if (!Self->SubPictures)
            return;
        TPadPtr Into(gst_element_get_static_pad(Self->SubPictures.get(), Kind.c_str()));
        if (!Into || gst_pad_link(Pad, Into.get()) != GST_PAD_LINK_OK)
            Self->FailedSteps.push_back("Pad.Link(dvdnavigator." + Kind + ",dvdspu)");
        return;
    }
    Self->LinkStream(Pad);
}

int32_t TGraphHelper::TImpl::RenderDVD(const std::string& FileName)
{
    if (!Pipeline)
        return RenderUnreadable;
    Clear();
    DvdSeekTime = -1;
    const std::string Folder = DvdFolderOf(FileName);
    if (!DvdFolderReadable(Folder)) {
        LogWrite("TGraphHelper.RenderFile:no VIDEO_TS/VIDEO_TS.IFO in " + Folder);
        return RenderUnreadable;
    }
    DvdTitleMenu = DvdHasTitleMenu(Folder);
    PrepareSinks();
    TElementPtr Dvd = MakeDvdNavigator(Folder);
    TElementPtr Spu = MakeElement("dvdspu", "dvdspu");
    if (!Dvd || !Spu) {
        Alert(Dvd ? "ElementFactory.Make(dvdspu)" : "ElementFactory.Make(rsndvdbin)");
        return RenderUnreadable;
    }
    {
        std::lock_guard Guard(Lock);
        Navigator = std::move(Dvd);
        SubPictures = std::move(Spu);
        gst_bin_add_many(GST_BIN(Pipeline.get()), Navigator.get(), SubPictures.get(), nullptr);
    }
    // The overlay's output is known before anything streams: its chain is
    // built now, on this thread.
    TPadPtr SpuOut(gst_element_get_static_pad(SubPictures.get(), "src"));
    LinkStream(SpuOut.get());
    g_signal_connect(Navigator.get(), "pad-added", G_CALLBACK(&TImpl::OnDvdPad), this);
    g_signal_connect(Navigator.get(), "no-more-pads", G_CALLBACK(&TImpl::OnAllStreamsFound), this);

    bool Prerolled;
    switch (gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE:
        HandlePending();
        Prerolled = false;
        break;
    case GST_STATE_CHANGE_ASYNC:
        Prerolled = WaitForPreroll();
        break;
    default:
        Prerolled = true;
        break;
    }
    // A stream added after the picture prerolled (the sound, usually)
    // prerolls its own chain again; without it the disc plays silent.
    if (Prerolled && !AllStreamsFound)
        WaitForStreams(DvdLateStreamWait);
    std::vector<std::string> Failed;
    bool HasPicture;
    {
        std::lock_guard Guard(Lock);
        Failed.swap(FailedSteps);
        HasPicture = VideoChain != nullptr;
    }
    for (const std::string& Step : Failed)
        Alert(Step);
    const int32_t Result = Prerolled && HasPicture ? S_OK : RenderUnreadable;
    if (Result != S_OK) {
        LogWrite("TGraphHelper.RenderFile:the DVD navigator showed no picture in time");
        // Nothing of the disc keeps running.
        gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
    }
    LogResult("TGraphHelper.RenderFile(dvd://" + Folder + ")", Result);
    return Result;
}

void TGraphHelper::SetDVD(bool On) { FImpl->IsDVD = On; }

bool TGraphHelper::IsDVD() const { return FImpl->IsDVD; }

int64_t TGraphHelper::DVDPosition()
{
    TImpl& I = *FImpl;
    int64_t Time = 0;
    // While the navigator cannot answer (a jump under way) the last answer
    // stands: the display neither drops to 0:00:00 nor stops for good.
    if (!QueryDvdPosition(I.Navigator.get(), Time))
        return I.LastPosition;
    if (I.DvdSeekTime >= 0) {
        // Still between the landing place and the time asked: the time
        // asked. Anywhere else (further on, another title, a menu) the
        // navigator's own time again.
        if (Time >= I.DvdSeekLanding && Time < I.DvdSeekTime)
            return I.DvdSeekTime;
        I.DvdSeekTime = -1;
    }
    I.LastPosition = DvdTimeCodeToTime(DvdTimeCodeAt(Time));
    return I.LastPosition;
}

int64_t TGraphHelper::DVDDuration()
{
    int64_t Time = 0;
    if (!QueryDvdDuration(FImpl->Navigator.get(), Time))
        return 1;
    return std::max<int64_t>(DvdTimeCodeToTime(DvdTimeCodeAt(Time)), 1);
}

void TGraphHelper::DVDSetPosition(int64_t Time)
{
    TImpl& I = *FImpl;
    if (!I.Navigator)
        return;
    I.DvdSeekTime = -1;
    if (Time <= 0) {
        // A disc without a title menu of its own answers with its
        // titleset's root menu. Failing here is expected: no alert.
        const int Menu = I.DvdTitleMenu ? GST_NAVIGATION_COMMAND_DVD_TITLE_MENU : GST_NAVIGATION_COMMAND_DVD_ROOT_MENU;
        if (!SendDvdCommand(I.Navigator.get(), Menu))
            LogWrite("TGraphHelper.SetPosition:no title menu");
        return;
    }
    // A menu has no time to go to: the seek keys and the slider do nothing
    // there, and that is no failure to tell anyone about.
    if (DvdMenuHasButtons(I.Navigator.get())) {
        LogWrite("TGraphHelper.SetPosition:a menu shows; no seek");
        return;
    }
    const TDvdTimeCode Code = DvdTimeCodeAt(Time);
    LogWrite("TGraphHelper.SetPosition:play at " + std::to_string(Code.Hours) + ":" + std::to_string(Code.Minutes) + ":"
             + std::to_string(Code.Seconds) + "." + std::to_string(Code.Frames));
    const auto Flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH);
    if (!gst_element_seek_simple(I.Pipeline.get(), GST_FORMAT_TIME, Flags, DvdTimeCodeToTime(Code) * 100)) {
        I.Alert("DVDControl.PlayAtTime");
        return;
    }
    // The navigator plays from there before the call returns, bounded.
    I.DvdSeekTime = -1;
    gst_element_get_state(I.Pipeline.get(), nullptr, nullptr, DvdSeekWait);
    int64_t Landed = 0;
    if (QueryDvdPosition(I.Navigator.get(), Landed) && Landed < DvdTimeCodeToTime(Code)
        && DvdTimeCodeToTime(Code) - Landed < DvdLandingSlack) {
        I.DvdSeekTime = DvdTimeCodeToTime(Code);
        I.DvdSeekLanding = Landed;
    }
}

// The point of the disc's picture under a point of the video control.
// Drawn into a native window, the picture keeps its shape inside the
// rectangle it is given (the scaler adds bars, the sinks that scale keep
// the aspect unless told otherwise): a wide title in a place laid out for
// the 4:3 menu, or an aspect chosen by the user, leaves bars beside or
// above it. Painted frames fill the rectangle.
std::optional<QPoint> TGraphHelper::TImpl::DvdPictureAt(QPoint ControlPoint)
{
    const QSize Frame = DvdFrameSize(Navigator.get());
    GstElement* Sink = nullptr;
    if (Output == TVideoOutput::Overlay) {
        std::lock_guard Guard(Lock);
        Sink = VideoSink.get();
    }
    bool KeepsShape = Sink != nullptr;
    if (Sink && g_object_class_find_property(G_OBJECT_GET_CLASS(Sink), "force-aspect-ratio")) {
        gboolean Force = TRUE;
        g_object_get(Sink, "force-aspect-ratio", &Force, nullptr);
        KeepsShape = Force;
    }
    const QRect Picture =
        KeepsShape ? PictureInPlacement(VideoRect, Frame, DvdPixelAspect(Navigator.get())) : VideoRect;
    return ControlToVideo(ControlPoint, Picture, Frame);
}

void TGraphHelper::DVDSelectAtPosition(QPoint ControlPoint)
{
    TImpl& I = *FImpl;
    if (!I.IsDVD || !I.Navigator)
        return;
    if (const auto Point = I.DvdPictureAt(ControlPoint))
        SendDvdPointer(I.Navigator.get(), false, *Point);
}

bool TGraphHelper::DVDActivateAtPosition(QPoint ControlPoint)
{
    TImpl& I = *FImpl;
    if (!I.IsDVD || !I.Navigator || !DvdMenuHasButtons(I.Navigator.get()))
        return false;
    const auto Point = I.DvdPictureAt(ControlPoint);
    return Point && SendDvdPointer(I.Navigator.get(), true, *Point);
}

int TGraphHelper::DVDTitle()
{
    TImpl& I = *FImpl;
    if (!I.IsDVD || !I.Navigator || DvdMenuHasButtons(I.Navigator.get()))
        return 0;
    return QueryDvdTitle(I.Navigator.get()).value_or(0);
}

bool TGraphHelper::DVDPlayTitleAt(int Title, int64_t Time)
{
    TImpl& I = *FImpl;
    if (!I.IsDVD || !I.Navigator || !PlayDvdTitle(I.Navigator.get(), Title)) {
        LogWrite("TGraphHelper.DVDPlayTitleAt:title " + std::to_string(Title) + " refused");
        return false;
    }
    // The jump is the navigator's own: it is in the title once it says so.
    I.DvdSeekTime = -1;
    for (int Waited = 0; QueryDvdTitle(I.Navigator.get()) != Title; Waited += 50) {
        if (Waited >= DvdTitleWaitMs) {
            LogWrite("TGraphHelper.DVDPlayTitleAt:title " + std::to_string(Title) + " did not start");
            return false;
        }
        g_usleep(50'000);
    }
    gst_element_get_state(I.Pipeline.get(), nullptr, nullptr, DvdSeekWait);
    if (Time > 0)
        DVDSetPosition(Time);
    return true;
}

bool TGraphHelper::DVDInMenu()
{
    TImpl& I = *FImpl;
    return I.IsDVD && I.Navigator && DvdMenuHasButtons(I.Navigator.get());
}

bool TGraphHelper::DVDMenuKey(const std::string& Key)
{
    TImpl& I = *FImpl;
    const std::optional<int> Command = DvdMenuKeyCommand(Key);
    if (!I.IsDVD || !I.Navigator || !Command || !DvdMenuHasButtons(I.Navigator.get()))
        return false;
    return SendDvdCommand(I.Navigator.get(), *Command);
}
