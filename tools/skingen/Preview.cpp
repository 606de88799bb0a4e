/*
 * Renders PNG previews of a skin from its XML description and the bitmap sheets it cuts images
 * from. WritePreviews parses the text into a TNode tree and builds TResources, which holds the
 * colours, the image packs sliced into areas and frames, and the fonts. Each MENU is drawn by
 * TMenuPreview and each WINDOW by TPreview, and windows are then set on a checkered desk by
 * OnDesk. TPreview recurses: DrawControl paints one control by its kind, then LayoutChildren
 * places that control's children by Pos, Size and Align and draws each of them in turn. The Main
 * window also gets extra scenes: one without PLPanel, one with sample playlist rows, and its Video
 * control alone at full-screen size.
 */
#include "Preview.h"

#include "Art.h"
#include "ImagePack.h"

#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// One parsed XML element: its name, its attributes in document order, and the child elements it
// owns. Attribute and kind lookups both ignore case.
struct TNode {
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes;
    std::vector<std::unique_ptr<TNode>> Children;

    // Returns the first attribute whose key matches ignoring case. An absent attribute gives an
    // empty string, so callers cannot tell it from one written empty.
    QString Attr(const QString& Key) const
    {
        for (const auto& [K, V] : Attributes)
            if (K.compare(Key, Qt::CaseInsensitive) == 0)
                return V;
        return {};
    }
    bool Is(const char* Kind) const { return Name.compare(QLatin1String(Kind), Qt::CaseInsensitive) == 0; }
};

// Builds the tree with a stack of the elements still open. Each start element becomes a child of
// the innermost open element, or the root when none is open, and each end element closes the
// innermost one.
std::unique_ptr<TNode> Parse(const std::string& Text)
{
    QXmlStreamReader Reader(QByteArray::fromStdString(Text));
    std::unique_ptr<TNode> Root;
    std::vector<TNode*> Stack;
    while (!Reader.atEnd()) {
        Reader.readNext();
        if (Reader.isStartElement()) {
            auto Node = std::make_unique<TNode>();
            Node->Name = Reader.name().toString();
            for (const QXmlStreamAttribute& A : Reader.attributes())
                Node->Attributes.emplace_back(A.name().toString(), A.value().toString());
            // The raw pointer is taken before the move, because Node is empty afterwards. The heap
            // object itself stays where it is, so the stack's pointer remains valid.
            TNode* Raw = Node.get();
            if (Stack.empty())
                Root = std::move(Node);
            else
                Stack.back()->Children.push_back(std::move(Node));
            Stack.push_back(Raw);
        } else if (Reader.isEndElement()) {
            Stack.pop_back();
        }
    }
    // On a reader error the partial tree is dropped and null is returned, which WritePreviews
    // treats as failure.
    if (Reader.hasError()) {
        std::fprintf(stderr, "skingen: interface.xml is not well formed: %s (line %lld)\n",
                     qPrintable(Reader.errorString()), static_cast<long long>(Reader.lineNumber()));
        return nullptr;
    }
    return Root;
}

// Reads "A,B" as two integers, each part falling back to its default when it is missing or not a
// number. For example "12,-4" gives (12,-4), "30" gives (30,DefaultB) and "x,7" gives
// (DefaultA,7). In "1,2,3" the second part is "2,3", which does not parse, so it gives
// (1,DefaultB).
std::pair<int, int> Numbers(const QString& Text, int DefaultA, int DefaultB)
{
    const int Comma = Text.indexOf(QLatin1Char(','));
    const QString A = Comma < 0 ? Text : Text.left(Comma);
    const QString B = Comma < 0 ? QString() : Text.mid(Comma + 1);
    bool OkA = false, OkB = false;
    const int X = A.toInt(&OkA), Y = B.toInt(&OkB);
    return {OkA ? X : DefaultA, OkB ? Y : DefaultB};
}

// The resources of the skin, as the player would hold them.
class TResources {
public:
    TResources(const TNode& Root, const std::vector<TSheet>& Sheets)
    {
        const char* Named[][2] = {{"Black", "#000000"}, {"Maroon", "#800000"}, {"Green", "#008000"}, {"Olive", "#808000"},
                                  {"Navy", "#000080"}, {"Purple", "#800080"}, {"Teal", "#008080"}, {"Gray", "#808080"},
                                  {"Silver", "#C0C0C0"}, {"Red", "#FF0000"}, {"Lime", "#00FF00"}, {"Yellow", "#FFFF00"},
                                  {"Blue", "#0000FF"}, {"Fuchsia", "#FF00FF"}, {"Aqua", "#00FFFF"}, {"White", "#FFFFFF"}};
        for (auto& N : Named)
            FColors.insert(QString::fromLatin1(N[0]).toLower(), QColor(QString::fromLatin1(N[1])));
        // Colours and images are read in one pass in document order. LoadImage resolves mask
        // colours through Color(), so a mask that names a COLOR id finds it only if that COLOR
        // comes earlier in the document.
        for (const auto& Child : Root.Children) {
            if (Child->Is("COLOR") && !FColors.contains(Child->Attr("id").toLower()))
                FColors.insert(Child->Attr("id").toLower(), QColor(Child->Attr("RGB")));
            if (Child->Is("IMAGE"))
                LoadImage(*Child, Sheets);
        }
        // Fonts after images: a bitmap font cuts its glyphs from an area.
        for (const auto& Child : Root.Children)
            if (Child->Is("FONT"))
                LoadFont(*Child);
    }

    // A reference starting with '#' is parsed as hex. Anything else is looked up by its
    // lower-cased name, and an unknown name gives black.
    QColor Color(const QString& Ref) const
    {
        if (Ref.startsWith(QLatin1Char('#')))
            return QColor(Ref);
        return FColors.value(Ref.toLower(), QColor(Qt::black));
    }

    // A reference is "image" or "image.area", split at the first dot. For "Buttons.Play" the packs
    // of "buttons" are searched for the area id "play". With no area, or with an area that is not
    // found, the first pack is returned, which is the whole bitmap. Null is returned only when the
    // image id is unknown or has no packs.
    TImagePack* Image(const QString& Ref) const
    {
        const int Dot = Ref.indexOf(QLatin1Char('.'));
        const QString ImageId = (Dot < 0 ? Ref : Ref.left(Dot)).toLower();
        const QString AreaId = (Dot < 0 ? QString() : Ref.mid(Dot + 1)).toLower();
        auto It = FImages.find(ImageId);
        if (It == FImages.end() || It->second.empty())
            return nullptr;
        for (const auto& Pack : It->second)
            if (!AreaId.isEmpty() && QString::fromStdString(Pack->Id).toLower() == AreaId)
                return Pack.get();
        return It->second.front().get();
    }

    // A system font carries a QFont. Any other font is a bitmap font: Symbols lists its characters
    // and Pattern points at an image pack owned by the same TResources.
    struct TFont {
        bool System = true;
        QFont Font;
        QString Symbols;
        TImagePack* Pattern = nullptr;
    };
    // The returned pointer refers into FFonts, so it is valid only as long as this TResources
    // lives. Null means no FONT has that id.
    const TFont* Font(const QString& Id) const
    {
        auto It = FFonts.find(Id.toLower());
        return It == FFonts.end() ? nullptr : &It->second;
    }

private:
    // All packs of one IMAGE share a single bitmap. It is taken from the sheet whose file name
    // matches ignoring case, and the last match wins. If no sheet matches, the bitmap stays empty
    // and the whole-image frame has zero size.
    void LoadImage(const TNode& Node, const std::vector<TSheet>& Sheets)
    {
        auto Bitmap = std::make_shared<QImage>();
        for (const TSheet& S : Sheets)
            if (QString::fromStdString(S.File).compare(Node.Attr("file"), Qt::CaseInsensitive) == 0)
                *Bitmap = S.Bitmap;
        // An IMAGE whose id is already known appends its packs after the earlier ones. Image()
        // still falls back to the first IMAGE's whole-bitmap pack.
        auto& Packs = FImages[Node.Attr("id").toLower()];
        // The first pack of every image is the whole bitmap as one frame. It is the fallback
        // Image() returns for references with no area or an unknown one.
        auto Whole = std::make_unique<TImagePack>(Bitmap);
        Whole->AddFrame(0, 0, Bitmap->width(), Bitmap->height());
        Packs.push_back(std::move(Whole));
        for (const auto& Area : Node.Children) {
            if (!Area->Is("AREA"))
                continue;
            auto Pack = std::make_unique<TImagePack>(Bitmap);
            Pack->Id = Area->Attr("id").toStdString();
            const QString Resize = Area->Attr("Resize");
            Pack->Resize = Resize.compare(QLatin1String("Stretch"), Qt::CaseInsensitive) == 0 ? TResizeMode::Stretch
                         : Resize.compare(QLatin1String("Tile"), Qt::CaseInsensitive) == 0    ? TResizeMode::Tile
                         : Resize.compare(QLatin1String("Split"), Qt::CaseInsensitive) == 0   ? TResizeMode::Split
                                                                                               : TResizeMode::None;
            // Size defaults to 10x10. For Split areas the Center defaults to the middle, so Size
            // "30,20" gives a center of (15,10).
            const auto [W, H] = Numbers(Area->Attr("Size"), 10, 10);
            if (Pack->Resize == TResizeMode::Split) {
                const auto [Cx, Cy] = Numbers(Area->Attr("Center"), W / 2, H / 2);
                Pack->Center = QPoint(Cx, Cy);
            }
            const QString Mask = Area->Attr("Mask");
            // Mask reads "Color,<ref>". The part after the six-character prefix can be a hex value
            // or a colour name.
            if (Mask.startsWith(QLatin1String("Color,"), Qt::CaseInsensitive)) {
                const QColor C = Color(Mask.mid(6));
                Pack->SetMask(RGBColor(C.red(), C.green(), C.blue()));
            }
            // Repeat lays out a grid of frames with a one-pixel gap, filled left to right and then
            // top to bottom, so frame index = row × Columns + column. With Pos 0,0, Size 16,16 and
            // Repeat 4,2, the frames start at x 0, 17, 34 and 51 on rows y 0 and 17.
            const auto [Columns, Rows] = Numbers(Area->Attr("Repeat"), 1, 1);
            const auto [X, Y] = Numbers(Area->Attr("Pos"), 0, 0);
            for (int R = 0; R < Rows; ++R)
                for (int C = 0; C < Columns; ++C)
                    Pack->AddFrame(X + C * (W + 1), Y + R * (H + 1), W, H);
            Packs.push_back(std::move(Pack));
        }
    }

    // Type "System" builds a QFont from Family, with Size in points (8 when missing or not a
    // number), and makes it bold only when Style is "Bold". Any other Type is a bitmap font whose
    // Pattern is resolved through Image(). This is why the constructor loads fonts only after
    // every image.
    void LoadFont(const TNode& Node)
    {
        TFont F;
        F.System = Node.Attr("Type").compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
        if (F.System) {
            F.Font = QFont(Node.Attr("Family"));
            bool Ok = false;
            const int Size = Node.Attr("Size").toInt(&Ok);
            F.Font.setPointSize(Ok ? Size : 8);
            F.Font.setBold(Node.Attr("Style").compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0);
        } else {
            F.Symbols = Node.Attr("Symbols");
            F.Pattern = Image(Node.Attr("Pattern"));
            if (F.Pattern)
                F.Pattern->SplitGlyphs();
        }
        // A later FONT with the same id replaces the earlier one. COLOR ids work the other way,
        // where the first one wins.
        FFonts[Node.Attr("id").toLower()] = F;
    }

    // The keys of all three maps are lower-cased ids, and every lookup lower-cases its argument
    // before searching.
    QMap<QString, QColor> FColors;
    std::map<QString, std::vector<std::unique_ptr<TImagePack>>> FImages;
    std::map<QString, TFont> FFonts;
};

// What the preview pretends the player shows.
struct TScene {
    // When set, PLAYLIST controls get sample rows drawn over their background.
    bool PlayListEntries = false;
    bool ShowHidden = false;                 // the full-screen panels
    std::vector<QString> Hide;               // ids hidden on top of the skin's own
};

// The key is the link up to its first '(' and lower-cased; a link with no '(' is used whole, so
// "Player.Position(hms)" gives "player.position". Known keys get fixed sample text, and any other
// key gets Fallback, the control's Text attribute.
QString SampleText(const QString& Link, const QString& Fallback)
{
    const QString Key = Link.left(Link.indexOf(QLatin1Char('('))).toLower();
    if (Key == QLatin1String("application.title"))
        return QStringLiteral("Valmora 0.1.1");
    if (Key == QLatin1String("player.title"))
        return QStringLiteral("Aurora Quartet - Nocturne in E-flat major");
    if (Key == QLatin1String("player.position"))
        return QStringLiteral("0:01:23");
    if (Key == QLatin1String("player.duration"))
        return QStringLiteral("0:04:56");
    if (Key == QLatin1String("system.time"))
        return QStringLiteral("21:47");
    if (Key == QLatin1String("application.build"))
        return QStringLiteral("0.1.1 Beta 1 (build 1)");
    if (Key == QLatin1String("alert.text"))
        return QStringLiteral("The file could not be opened.");
    if (Key == QLatin1String("webrequest.link"))
        return QStringLiteral("https://example.org/codecs?fourcc=XVID");
    return Fallback;
}

// Draws a window or a lone control from the tree. It holds references to the root and the
// resources, so it must not outlive either of them.
class TPreview {
public:
    TPreview(const TNode& Root, const TResources& Res, TScene Scene) : FRoot(Root), FRes(Res), FScene(std::move(Scene)) {}

    // Draws the element (a WINDOW, or any control alone) at Size.
    QImage Draw(const TNode& Element, QSize Size)
    {
        // The canvas is opaque. A WINDOW is filled with black, and a lone control is filled with
        // Art::Chrome, unless the element's own BGColor overrides either colour.
        QImage Canvas(Size, QImage::Format_RGB32);
        Canvas.fill(Qt::black);
        QPainter P(&Canvas);
        P.setRenderHint(QPainter::TextAntialiasing, true);
        DrawControl(P, Element, Element, QRect(QPoint(0, 0), Size), Element.Is("WINDOW") ? QColor(Qt::black) : Art::Chrome);
        return Canvas;
    }

private:
    // Only the root's direct TGROUP children are searched, and the ids are compared ignoring case.
    const TNode* FindTemplate(const QString& Id) const
    {
        for (const auto& Child : FRoot.Children)
            if (Child->Is("TGROUP") && Child->Attr("id").compare(Id, Qt::CaseInsensitive) == 0)
                return Child.get();
        return nullptr;
    }

    // The attributes in force: a GROUP's own over its template's.
    QString Attr(const TNode& Element, const TNode& Source, const char* Key) const
    {
        // An attribute that is empty on the GROUP does not override its template. A non-GROUP
        // element is passed as both Element and Source, so it reads only its own attributes.
        const QString Own = Source.Attr(QLatin1String(Key));
        return Own.isEmpty() ? Element.Attr(QLatin1String(Key)) : Own;
    }

    // The scene's Hide list is checked first. After that, only Source's own Visible attribute
    // counts, so a template's Visible="No" is not consulted; ShowHidden brings back the elements
    // marked that way.
    bool Hidden(const TNode& Source, const QString& Id) const
    {
        for (const QString& H : FScene.Hide)
            if (H.compare(Id, Qt::CaseInsensitive) == 0)
                return true;
        return !FScene.ShowHidden && Source.Attr(QStringLiteral("Visible")).compare(QLatin1String("No"), Qt::CaseInsensitive) == 0;
    }

    void DrawText(QPainter& P, const QRect& R, const TNode& E, const TNode& S, const QString& Text, QColor Ink, const QFont& Base)
    {
        // A bitmap font draws glyph frames, and a system font, or no FONT at all, draws with
        // QPainter text in Base.
        const TResources::TFont* F = FRes.Font(Attr(E, S, "Font"));
        const QString Justify = Attr(E, S, "Justify");
        if (F && !F->System) {
            // A bitmap font whose Pattern did not resolve draws nothing.
            if (!F->Pattern)
                return;
            auto Glyph = [&](QChar Ch) {
                // A glyph's frame is the character's last position in Symbols plus one, so frame 0
                // is never used for glyphs. Characters not in Symbols use frame 1. With Symbols
                // "0123456789:", '7' uses frame 8, ':' frame 11 and 'x' frame 1.
                const int I = F->Symbols.lastIndexOf(Ch);
                return I < 0 ? 1 : I + 1;
            };
            // The width is measured first, with a one-pixel gap after each glyph, so that Center
            // and Right justification can offset X before anything is drawn.
            int Width = 0;
            for (QChar Ch : Text)
                Width += F->Pattern->FrameSize(Glyph(Ch)).width() + 1;
            int X = Justify.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0 ? (R.width() - Width) / 2
                  : Justify.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0  ? R.width() - Width
                                                                                         : 0;
            P.save();
            P.translate(R.topLeft());
            for (QChar Ch : Text) {
                const int G = Glyph(Ch);
                // DrawFrame takes left, top, right and bottom relative to the translated origin,
                // as at every call in this file. Each glyph is stretched to R's height.
                F->Pattern->DrawFrame(G, P, X, 0, X + F->Pattern->FrameSize(G).width(), R.height());
                X += F->Pattern->FrameSize(G).width() + 1;
            }
            P.restore();
            return;
        }
        P.setFont(F ? F->Font : Base);
        const QFontMetrics M(P.font());
        QString S_ = Text;
        // Text wider than R loses one character at a time until it fits with "..." added. If
        // nothing fits, an empty string is drawn.
        if (M.horizontalAdvance(S_) > R.width()) {
            while (!S_.isEmpty() && M.horizontalAdvance(S_ + QStringLiteral("...")) > R.width())
                S_.chop(1);
            if (!S_.isEmpty())
                S_ += QStringLiteral("...");
        }
        const int W = M.horizontalAdvance(S_);
        const int X = Justify.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0 ? (R.width() - W) / 2
                    : Justify.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0  ? R.width() - W
                                                                                           : 0;
        P.setPen(Ink);
        P.save();
        P.setClipRect(R);
        // The text is drawn left-aligned at the justified X, and the clip on R cuts off anything
        // that spills past it.
        P.drawText(QRect(R.x() + X, R.y(), R.width() * 2, R.height()), Qt::AlignLeft | Qt::AlignTop, S_);
        P.restore();
    }

    void DrawSlider(QPainter& P, const QRect& R, const TNode& E, const TNode& S)
    {
        // Axis "Y" makes a vertical slider, and anything else makes a horizontal one. The track
        // pack is stretched over the whole control.
        const bool Vertical = Attr(E, S, "Axis").compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
        P.save();
        P.translate(R.topLeft());
        if (TImagePack* Track = FRes.Image(Attr(E, S, "Track")))
            Track->DrawFrame(0, P, 0, 0, R.width(), R.height());
        TImagePack* Bar = FRes.Image(Attr(E, S, "Bar"));
        if (Bar) {
            // The bar size comes from its first frame unless BSize overrides it. BCenter defaults
            // to the bar's middle.
            QSize BSize = Bar->FrameSize(0);
            const auto [Bw, Bh] = Numbers(Attr(E, S, "BSize"), BSize.width(), BSize.height());
            BSize = QSize(Bw, Bh);
            const auto [Cx, Cy] = Numbers(Attr(E, S, "BCenter"), Bw / 2, Bh / 2);
            // TrackEnd is normally zero or negative, and a non-positive end counts back from the
            // far edge. The first number of Margin pulls in both ends. For example, a width of
            // 200, Bw 10 and Cx 5 give TrackStart 5, End 199 - 4 = 195 and Span 190.
            int TrackStart = Cx, TrackEnd = Cx - Bw + 1;
            bool Ok = false;
            const int Margin = Attr(E, S, "Margin").section(QLatin1Char(','), 0, 0).toInt(&Ok);
            if (Ok) {
                TrackStart += Margin;
                TrackEnd -= Margin;
            }
            const int End = TrackEnd <= 0 ? (Vertical ? R.height() : R.width()) - 1 + TrackEnd : TrackEnd;
            const int Span = End - TrackStart;
            const QString Link = Attr(E, S, "Link").toLower();
            // Each kind of link gets a fixed thumb position: seek at 28%, balance in the middle,
            // zoom at 20%, and anything else at 70%.
            const double Fraction = Link.startsWith(QLatin1String("player.seek")) ? 0.28
                                  : Link.startsWith(QLatin1String("audio.balance")) ? 0.5
                                  : Link.startsWith(QLatin1String("video.zoom")) ? 0.2
                                                                                 : 0.7;
            const int Offset = static_cast<int>(Span * Fraction);
            if (Vertical) {
                // A vertical bar is measured up from the bottom edge and drawn at x 0. A
                // horizontal bar is centred vertically. Continuing the example, 0.7 × 190 gives
                // Offset 133 and Left 133 + 5 - 5 = 133.
                const int Top = R.height() - (Offset + TrackStart + Cy);
                Bar->DrawFrame(0, P, 0, Top, Bw, Top + Bh);
            } else {
                const int Left = Offset + TrackStart - Cx;
                const int Top = (R.height() - Bh) / 2;
                Bar->DrawFrame(0, P, Left, Top, Left + Bw, Top + Bh);
            }
        }
        P.restore();
    }

    // Fills R and draws eleven sample rows 15 pixels apart. Each cell is 16 pixels high and starts
    // one pixel up and left, so neighbouring cells overlap by a line. The fourth row is drawn
    // selected and the second is the current entry. Rows past R are cut off by the clip.
    void DrawPlayList(QPainter& P, const QRect& R, const QColor& Color, const QFont& Font)
    {
        const QString Titles[] = {
            QStringLiteral("Aurora Quartet - Prelude"), QStringLiteral("Aurora Quartet - Nocturne in E-flat major"),
            QStringLiteral("City Lights (live)"), QStringLiteral("Holiday 2023.mkv"), QStringLiteral("Interview, part 1.mp4"),
            QStringLiteral("Interview, part 2.mp4"), QStringLiteral("Rain on the window.ogg"),
            QStringLiteral("Sunday Morning.flac"), QStringLiteral("The Long Road Home.avi"),
            QStringLiteral("Waves.mp3"), QStringLiteral("Zephyr.opus"),
        };
        const int Count = static_cast<int>(std::size(Titles));
        P.save();
        P.setClipRect(R);
        P.fillRect(R, Color);
        P.setFont(Font);
        for (int Row = 0; Row < Count; ++Row) {
            const QRect Cell(R.x() - 1, R.y() + Row * 15 - 1, R.width() + 1, 16);
            const bool Selected = Row == 3, Current = Row == 1;
            P.fillRect(Cell, Selected ? QColor(0, 0, 255) : Color);
            P.setPen(Current ? QColor(255, 255, 255) : QColor(0, 255, 255));
            // The number is padded to two digits, so the first row reads " 01. " followed by its
            // title.
            const QString Text = QStringLiteral(" %1. %2").arg(Row + 1, 2, 10, QLatin1Char('0')).arg(Titles[Row]);
            P.drawText(Cell.adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, Text);
        }
        P.restore();
    }

    // E is the element the attributes come from (the template of a GROUP),
    // S the one whose own attributes win (the GROUP itself, or E).
    void DrawControl(QPainter& P, const TNode& E, const TNode& S, const QRect& R, QColor Color)
    {
        const QString BGColor = Attr(E, S, "BGColor");
        if (!BGColor.isEmpty())
            Color = FRes.Color(BGColor);
        TImagePack* BG = FRes.Image(Attr(E, S, "BG"));
        const QFont AppFont(QStringLiteral("DejaVu Sans"), 9);
        P.fillRect(R, Color);
        const QString Kind = E.Name.toUpper();
        if (Kind == QLatin1String("BUTTON") || Kind == QLatin1String("SHIFTBUTTON")) {
            // A BUTTON draws its BG, and a SHIFTBUTTON draws its Face. Frame 4 × State is used, so
            // with a four-column Repeat the second state is the first frame of the second row.
            TImagePack* Face = Kind == QLatin1String("SHIFTBUTTON") ? FRes.Image(Attr(E, S, "Face")) : BG;
            const QString Link = Attr(E, S, "Link").toLower();
            // Repeat is shown switched on, to show the second state.
            const int State = Link.startsWith(QLatin1String("playlist.repeat")) || Link.startsWith(QLatin1String("config.window.tray")) ? 1 : 0;
            if (Face) {
                P.save();
                P.translate(R.topLeft());
                Face->DrawFrame(4 * State, P, 0, 0, R.width(), R.height());
                P.restore();
            }
        } else if (BG) {
            P.save();
            P.translate(R.topLeft());
            BG->DrawFrame(0, P, 0, 0, R.width(), R.height());
            P.restore();
        }
        if (Kind == QLatin1String("SLIDER"))
            DrawSlider(P, R, E, S);
        if (Kind == QLatin1String("TEXT")) {
            const QString FG = Attr(E, S, "FGColor");
            DrawText(P, R, E, S, SampleText(Attr(E, S, "Link"), Attr(E, S, "Text")), FG.isEmpty() ? QColor(Qt::black) : FRes.Color(FG), AppFont);
        }
        if (Kind == QLatin1String("LINK")) {
            QString Url = Attr(E, S, "URL");
            if (Url.isEmpty())
                Url = SampleText(Attr(E, S, "Link"), QString());
            P.setFont(AppFont);
            P.setPen(Qt::black);
            P.save();
            P.setClipRect(R);
            P.drawText(R, Qt::AlignHCenter | Qt::AlignTop, Url);
            P.restore();
        }
        if (Kind == QLatin1String("ANIMATION")) {
            if (TImagePack* Seq = FRes.Image(Attr(E, S, "Sequence"))) {
                P.save();
                P.translate(R.topLeft());
                // An animation shows its fourth frame, wrapped by the frame count. The max keeps a
                // pack with no frames from dividing by zero.
                Seq->DrawFrame(3 % std::max(1, Seq->FrameCount()), P, 0, 0, R.width(), R.height());
                P.restore();
            }
        }
        if (Kind == QLatin1String("VIDEO")) {
            if (TImagePack* Logo = FRes.Image(Attr(E, S, "logo"))) {
                const QImage Picture = Logo->FrameBitmap(0);
                // The logo is scaled down to fit R but never scaled up, and it is centred.
                const double Scale = std::min({1.0, double(R.width()) / Picture.width(), double(R.height()) / Picture.height()});
                const QSize Drawn(qRound(Picture.width() * Scale), qRound(Picture.height() * Scale));
                P.drawImage(QRect(R.x() + (R.width() - Drawn.width()) / 2, R.y() + (R.height() - Drawn.height()) / 2, Drawn.width(), Drawn.height()), Picture);
            }
        }
        if (Kind == QLatin1String("PLAYLIST") && FScene.PlayListEntries)
            DrawPlayList(P, R, Color, AppFont);
        // Children are laid out from E. For a GROUP with a template, this means the template's
        // children are drawn and the GROUP node's own children are not.
        LayoutChildren(P, E, R, Color);
    }

    // Runs in two passes: first every child gets a rectangle from Pos and Size, then the aligned
    // children are fitted to the space that is left. Drawing follows document order, not alignment
    // order, so later children paint over earlier ones.
    void LayoutChildren(QPainter& P, const TNode& Parent, const QRect& R, const QColor& Color)
    {
        struct TPlaced {
            const TNode* Element;
            const TNode* Source;
            QRect Rect;  // relative to the parent
            QString Align;
        };
        std::vector<TPlaced> Placed;
        for (const auto& Child : Parent.Children) {
            const TNode* Source = Child.get();
            const TNode* Element = Child.get();
            if (Child->Is("AREA"))
                continue;
            // A GROUP takes its template from the "group" attribute. If no such TGROUP exists, the
            // GROUP node itself is used as its template.
            if (Child->Is("GROUP")) {
                Element = FindTemplate(Child->Attr("group"));
                if (!Element)
                    Element = Source;
            }
            if (Hidden(*Source, Attr(*Element, *Source, "id")))
                continue;
            const auto [X0, Y0] = Numbers(Attr(*Element, *Source, "Pos"), 5, 5);
            const QString SizeText = Attr(*Element, *Source, "Size");
            auto [W0, H0] = Numbers(SizeText, 5, 5);
            // Without a Size, the child takes the size of its image's first frame: Face for a
            // SHIFTBUTTON node, BG for anything else. The defaults are 5,5 for both Pos and Size.
            TImagePack* BG = FRes.Image(Attr(*Element, *Source, Child->Is("SHIFTBUTTON") ? "Face" : "BG"));
            if (SizeText.isEmpty() && BG) {
                W0 = BG->FrameSize(0).width();
                H0 = BG->FrameSize(0).height();
            }
            // A negative Pos counts from the right or bottom edge, and a non-positive Size
            // stretches to that edge less its amount. In a 300x200 parent, Pos "-40,10" with Size
            // "0,-10" gives Left 260, Top 10, Width 40 and Height 180.
            const int Left = X0 < 0 ? R.width() + X0 : X0;
            const int Top = Y0 < 0 ? R.height() + Y0 : Y0;
            const int Width = W0 <= 0 ? R.width() + W0 - Left : W0;
            const int Height = H0 <= 0 ? R.height() + H0 - Top : H0;
            TPlaced Item{Element, Source, QRect(Left, Top, Width, Height), Attr(*Element, *Source, "Align").toUpper()};
            // CENTER ignores Pos and centres the computed size in the parent.
            if (Item.Align == QLatin1String("CENTER"))
                Item.Rect.moveTo((R.width() - Width) / 2, (R.height() - Height) / 2);
            Placed.push_back(Item);
        }
        // Aligned children take their edge in the order Top, Bottom, Left,
        // Right, Client; each takes what the ones before it left.
        QRect Free(0, 0, R.width(), R.height());
        // Items are taken in alignment order, and within each alignment in child order. Only the
        // thickness from the first pass is kept. For example, in a 300x200 parent a 20-high TOP
        // takes (0,0,300,20), a 30-high BOTTOM takes y 170, and CLIENT gets (0,20,300,150).
        // Several CLIENT items all get the same free rectangle.
        for (const char* Kind : {"TOP", "BOTTOM", "LEFT", "RIGHT", "CLIENT"})
            for (TPlaced& Item : Placed) {
                if (Item.Align != QLatin1String(Kind))
                    continue;
                QRect& Q = Item.Rect;
                if (Item.Align == QLatin1String("TOP")) {
                    Q = QRect(Free.left(), Free.top(), Free.width(), Q.height());
                    Free.setTop(Free.top() + Q.height());
                } else if (Item.Align == QLatin1String("BOTTOM")) {
                    Q = QRect(Free.left(), Free.bottom() + 1 - Q.height(), Free.width(), Q.height());
                    Free.setBottom(Free.bottom() - Q.height());
                } else if (Item.Align == QLatin1String("LEFT")) {
                    Q = QRect(Free.left(), Free.top(), Q.width(), Free.height());
                    Free.setLeft(Free.left() + Q.width());
                } else if (Item.Align == QLatin1String("RIGHT")) {
                    Q = QRect(Free.right() + 1 - Q.width(), Free.top(), Q.width(), Free.height());
                    Free.setRight(Free.right() - Q.width());
                } else {
                    Q = Free;
                }
            }
        P.save();
        // The children are clipped to the parent's rectangle, intersected with any clip already
        // set by outer levels.
        P.setClipRect(R, Qt::IntersectClip);
        for (const TPlaced& Item : Placed)
            DrawControl(P, *Item.Element, *Item.Source, Item.Rect.translated(R.topLeft()), Color);
        P.restore();
    }

    const TNode& FRoot;
    const TResources& FRes;
    TScene FScene;
};

// The window on a neutral desk, cut to its background's mask.
QImage OnDesk(const QImage& Window, const TImagePack* Background)
{
    const int Margin = 24;
    QImage Desk(Window.width() + 2 * Margin, Window.height() + 2 * Margin, QImage::Format_RGB32);
    QPainter P(&Desk);
    for (int Y = 0; Y < Desk.height(); Y += 12)
        for (int X = 0; X < Desk.width(); X += 12)
            P.fillRect(X, Y, 12, 12, ((X + Y) / 12) % 2 ? QColor(0x5A, 0x62, 0x70) : QColor(0x64, 0x6C, 0x7A));
    QRegion Region(0, 0, Window.width(), Window.height());
    // With a masked background pack, the window is cut to the region that pack builds at the
    // window's size. Otherwise the whole rectangle is shown.
    if (Background && Background->Masked)
        Region = Background->CreateRegion(Window.width(), Window.height());
    P.setClipRegion(Region.translated(Margin, Margin));
    P.drawImage(Margin, Margin, Window);
    return Desk;
}

// Only the root's direct WINDOW children are searched, and ids are compared ignoring case.
const TNode* FindWindow(const TNode& Root, const QString& Id)
{
    for (const auto& Child : Root.Children)
        if (Child->Is("WINDOW") && Child->Attr("id").compare(Id, Qt::CaseInsensitive) == 0)
            return Child.get();
    return nullptr;
}

// A depth-first search that tests each child before going into that child's own children and
// returns the first match of any kind. It looks only at nodes below Node itself, never inside
// GROUP templates.
const TNode* FindById(const TNode& Node, const QString& Id)
{
    for (const auto& Child : Node.Children) {
        if (Child->Attr("id").compare(Id, Qt::CaseInsensitive) == 0)
            return Child.get();
        if (const TNode* Found = FindById(*Child, Id))
            return Found;
    }
    return nullptr;
}

// Lines of a text file, without their line ends; empty when unreadable.
std::vector<QString> TextLines(const std::string& Path)
{
    QFile File(QString::fromStdString(Path));
    std::vector<QString> Lines;
    if (Path.empty() || !File.open(QIODevice::ReadOnly))
        return Lines;
    // Lines are split on '\n' and trimmed, which also removes a '\r' before the break. A final
    // newline gives one trailing empty line.
    for (const QByteArray& Line : File.readAll().split('\n'))
        Lines.push_back(QString::fromUtf8(Line).trimmed());
    return Lines;
}

// A popup menu as skin menus paint their rows: a 20-pixel strip on the
// left, the caption at (22, 3), the shortcut ending 5 pixels from the right
// edge, separators three pixels high. Submenus open beside their parent.
class TMenuPreview {
public:
    // The language file gives captions from "key=caption" lines. A line needs a non-empty key
    // before its first '=', and lines starting with '#' or ';' are skipped. In the keyboard file
    // only the <Main> section counts: any line starting with '<' begins a new section. In that
    // section, "shortcut ~ link" maps the link to its shortcut. Keys are lower-cased, and later
    // duplicates overwrite earlier ones.
    TMenuPreview(const TResources& Res, const std::string& LanguagePath, const std::string& KeyboardPath) : FRes(Res)
    {
        for (const QString& Line : TextLines(LanguagePath)) {
            const int Eq = Line.indexOf(QLatin1Char('='));
            if (Eq > 0 && !Line.startsWith(QLatin1Char('#')) && !Line.startsWith(QLatin1Char(';')))
                FCaptions[Line.left(Eq).toLower()] = Line.mid(Eq + 1);
        }
        bool Main = false;
        for (const QString& Line : TextLines(KeyboardPath)) {
            if (Line.startsWith(QLatin1Char('<')))
                Main = Line.compare(QLatin1String("<Main>"), Qt::CaseInsensitive) == 0;
            const int Tilde = Line.indexOf(QLatin1Char('~'));
            if (Main && Tilde > 0)
                FKeys[Line.mid(Tilde + 1).trimmed().toLower()] = Line.left(Tilde).trimmed();
        }
    }

    QImage Draw(const TNode& Menu)
    {
        // The menu colour comes from BGColor, or a light grey when it has none. A grey level under
        // 128 makes it dark.
        const QColor Back = Menu.Attr(QStringLiteral("BGColor")).isEmpty() ? QColor(0xEF, 0xEF, 0xEF) : FRes.Color(Menu.Attr(QStringLiteral("BGColor")));
        // As the player paints a dark menu: light captions, a gutter a shade lighter.
        const bool Dark = qGray(Back.rgb()) < 128;
        const QColor Ink = Dark ? QColor(0xEE, 0xF0, 0xF4) : QColor(Qt::black);
        const QColor Gutter = Dark ? Back.lighter(140) : Workspace;
        // Every list of items is drawn as a column; a submenu's column goes
        // right of its parent's, level by level.
        std::vector<std::vector<const TNode*>> Columns;
        // Menus are walked breadth first. Each item list becomes a column, and items that have
        // children supply the next level. Columns are placed side by side in that order, so every
        // depth-1 submenu comes before any depth-2 one, whatever item it belongs to.
        std::vector<const TNode*> Level{&Menu};
        while (!Level.empty()) {
            std::vector<const TNode*> Next;
            for (const TNode* Parent : Level) {
                std::vector<const TNode*> Items;
                for (const auto& Item : Parent->Children) {
                    Items.push_back(Item.get());
                    if (!Item->Children.empty())
                        Next.push_back(Item.get());
                }
                Columns.push_back(Items);
            }
            Level = Next;
        }
        QFont Font(QStringLiteral("DejaVu Sans"), 9);
        const QFontMetrics M(Font);
        std::vector<QImage> Pictures;
        int Width = 0, Height = 0;
        for (const auto& Items : Columns) {
            // A column is at least 120 wide, or wide enough for caption + 32 + shortcut + 16. Its
            // height is 4, plus 3 per separator, plus the font height + 7 per item.
            int W = 120, H = 4;
            for (const TNode* Item : Items) {
                const QString Link = Item->Attr(QStringLiteral("Link"));
                W = std::max(W, M.horizontalAdvance(Caption(Link)) + 32 + M.horizontalAdvance(Key(Link)) + 16);
                H += Link.isEmpty() ? 3 : M.height() + 7;
            }
            QImage Picture(W, H, QImage::Format_RGB32);
            Picture.fill(Back);
            QPainter P(&Picture);
            P.setFont(Font);
            int Y = 2;
            for (const TNode* Item : Items) {
                const QString Link = Item->Attr(QStringLiteral("Link"));
                // An item with no Link is a separator: a one-pixel line in the gutter colour
                // inside a three-pixel slot.
                if (Link.isEmpty()) {
                    P.fillRect(0, Y + 1, W, 1, Gutter);
                    Y += 3;
                    continue;
                }
                const int RowH = M.height() + 7;
                P.fillRect(0, Y, 20, RowH, Gutter);
                P.setPen(Ink);
                P.drawText(22, Y + 3 + M.ascent(), Caption(Link));
                const QString K = Key(Link);
                P.drawText(W - 5 - M.horizontalAdvance(K), Y + 3 + M.ascent(), K);
                if (!Item->Children.empty())
                    P.drawText(W - 12, Y + 3 + M.ascent(), QStringLiteral("\u25B8"));
                Y += RowH;
            }
            P.setPen(QColor(0x80, 0x80, 0x80));
            P.drawRect(0, 0, W - 1, H - 1);
            Pictures.push_back(Picture);
            Width += W + 8;
            Height = std::max(Height, H);
        }
        // Each column is followed by 8 pixels, and X starts at 8, so the columns sit in a row on a
        // grey sheet with 8 pixels above them and 8 below.
        QImage Sheet(Width + 16, Height + 16, QImage::Format_RGB32);
        Sheet.fill(QColor(0x5A, 0x62, 0x70));
        QPainter P(&Sheet);
        int X = 8;
        for (const QImage& Picture : Pictures) {
            P.drawImage(X, 8, Picture);
            X += Picture.width() + 8;
        }
        return Sheet;
    }

private:
    QString Caption(const QString& Link) const
    {
        auto It = FCaptions.find(Link.toLower());
        // An unknown link shows as the link itself in angle brackets.
        return It == FCaptions.end() ? QLatin1Char('<') + Link + QLatin1Char('>') : It->second;
    }
    QString Key(const QString& Link) const
    {
        auto It = FKeys.find(Link.toLower());
        return It == FKeys.end() ? QString() : It->second;
    }

    // The gutter colour of light menus.
    const QColor Workspace{0xA0, 0xA0, 0xA0};
    const TResources& FRes;
    std::map<QString, QString> FCaptions;
    std::map<QString, QString> FKeys;
};

}  // namespace

// Returns false when the description does not parse, or at the first image that cannot be saved;
// it stops there without writing the rest. Files are named Directory/Name.png. Menus are saved as
// "Menu-" followed by their id, and windows by their id.
bool WritePreviews(const std::string& Description, const std::vector<TSheet>& Sheets, const std::string& Directory,
                   const std::string& LanguagePath, const std::string& KeyboardPath)
{
    const std::unique_ptr<TNode> Root = Parse(Description);
    if (!Root)
        return false;
    const TResources Res(*Root, Sheets);
    auto Save = [&](const QImage& Image, const QString& Name) {
        const QString Path = QString::fromStdString(Directory) + QLatin1Char('/') + Name + QStringLiteral(".png");
        if (Image.save(Path, "PNG"))
            return true;
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(Path));
        return false;
    };
    auto WindowImage = [&](const TNode& Window, const TScene& Scene) {
        // Windows are drawn at their Size, or 100x100 by default. Each window's BG pack decides
        // how it is cut out on the desk.
        const auto [W, H] = Numbers(Window.Attr("Size"), 100, 100);
        TPreview Preview(*Root, Res, Scene);
        return OnDesk(Preview.Draw(Window, QSize(W, H)), Res.Image(Window.Attr("BG")));
    };
    TMenuPreview Menus(Res, LanguagePath, KeyboardPath);
    for (const auto& Child : Root->Children) {
        if (Child->Is("MENU") && !Save(Menus.Draw(*Child), QStringLiteral("Menu-") + Child->Attr("id")))
            return false;
        if (Child->Is("WINDOW") && !Save(WindowImage(*Child, {}), Child->Attr("id")))
            return false;
    }
    if (const TNode* Main = FindWindow(*Root, QStringLiteral("Main"))) {
        TScene NoList;
        NoList.Hide = {QStringLiteral("PLPanel")};
        TScene Entries;
        Entries.PlayListEntries = true;
        if (!Save(WindowImage(*Main, NoList), QStringLiteral("Main-noplaylist")) ||
            !Save(WindowImage(*Main, Entries), QStringLiteral("Main-entries")))
            return false;
        // Full screen: the video control alone at a screen's size, with the
        // edge panels it reveals under the mouse.
        if (const TNode* Video = FindById(*Main, QStringLiteral("Video"))) {
            // The Video control is drawn alone, without the desk. It is not a WINDOW, so it is
            // filled with Art::Chrome unless it has a BGColor, and ShowHidden brings in the panels
            // marked Visible="No".
            TScene Full;
            Full.ShowHidden = true;
            TPreview Preview(*Root, Res, Full);
            if (!Save(Preview.Draw(*Video, QSize(1280, 720)), QStringLiteral("Main-fullscreen")))
                return false;
        }
    }
    return true;
}
