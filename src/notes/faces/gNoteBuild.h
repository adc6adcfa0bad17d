// The face renderer: the builders of every sticky type, the text over a face and the window image.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class cNote;
class cTheme;

// The face renderer: one builder per sticky type draws a note's body into a face picture and its
// outline into a grey mask (black opaque, white clear); header and body text are drawn over the
// finished image on every paint. The note window and the theme preview both go through here.
namespace gNoteBuild {

// ---- faces ----
// Each builder takes a face (RGB32) and a mask (RGB32 grey) of the same size, both white.
void gNoteBuildAqua(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildBevel(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildBorder(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildButton(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildCandy(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildColor(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildEmboss(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildEmpty(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered);
void gNoteBuildGlass(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildImprint(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildLeopard(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildList(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildNotepaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildPaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildPicture(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildSocks(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
void gNoteBuildStripes(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);

// ---- the sticky types ----
// The one list of the seventeen sticky types: the name is the theme's stored `stickytype` and the
// item the theme editor shows (never translated); the builder draws the face. The dispatch, the
// editor's type pop-up and its enabling rules are made from it or checked against it.
using FaceBuilder = void (*)(QImage &face, QImage &mask, const cTheme &theme, const cNote &note);
struct StickyType
{
    const char *name;
    FaceBuilder builder; // null for "Empty", whose builder also takes the pointer's state
};
inline constexpr StickyType kStickyTypes[] = {
    {"Aqua", gNoteBuildAqua},       {"Bevel", gNoteBuildBevel},
    {"Border", gNoteBuildBorder},   {"Button", gNoteBuildButton},
    {"Candy", gNoteBuildCandy},     {"Color", gNoteBuildColor},
    {"Emboss", gNoteBuildEmboss},   {"Empty", nullptr},
    {"Glass", gNoteBuildGlass},     {"Imprint", gNoteBuildImprint},
    {"Leopard", gNoteBuildLeopard}, {"List", gNoteBuildList},
    {"Note", gNoteBuildNotepaper},  {"Paper", gNoteBuildPaper},
    {"Picture", gNoteBuildPicture}, {"Socks", gNoteBuildSocks},
    {"Stripes", gNoteBuildStripes},
};
// The type of that name, letter case ignored; null for a name of none of them.
const StickyType *gNoteBuildStickyType(const QString &name);

// The one dispatch by sticky type (letter case ignored) that the note window and the preview use.
// A type of none of the seventeen is drawn with the default theme's face ("Aqua", logged once per
// type) and answers false. Face and mask that tell a device pixel ratio (gNoteBuild_NewFace; the
// screen's, also one that is not a whole number) are that many pixels to a pixel of the note: every
// length of the face is drawn scaled by it, so painted at the note's size they are sharp on such a
// screen; both come back telling it.
bool gNoteBuildFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered);

// gNoteBuildFace for face and mask fresh from gNoteBuild_NewFace and gNoteBuild_NewMask: a face
// depends only on the theme, the size, the ratio, the header's height, whether the note is
// collapsed and (for "Empty") the pointer, so notes that agree on all of these share one build (a
// thousand notes of one theme at start-up build a few faces). Faces that draw a picture file are
// built every time.
bool gNoteBuildFaceShared(QImage &face, QImage &mask, const cTheme &theme, const cNote &note,
                          bool mouseIsEntered);

// The shaped window image of a note (ARGB32 premultiplied) of a size in pixels at a device pixel
// ratio: what gNoteBuild_Compose makes of gNoteBuildFace's face and mask, pixel for pixel, made in
// one pass without either (the mask of notes that agree on it is worked out once).
QImage gNoteBuild_Window(const cTheme &theme, const cNote &note, int width, int height, double ratio = 1,
                         bool mouseIsEntered = false);
// The same, one build shared by the notes that look alike (as gNoteBuildFaceShared shares faces).
QImage gNoteBuild_WindowShared(const cTheme &theme, const cNote &note, int width, int height,
                               double ratio = 1, bool mouseIsEntered = false);

// White face and mask pictures of a size in pixels, as the builders expect them (implicitly shared
// copies of one white picture per size: write through QPainter, scanLine() or bits(), which
// detach), told a device pixel ratio: gNoteBuildFace builds at the ratio they tell.
QImage gNoteBuild_NewFace(int width, int height, double ratio = 1);
QImage gNoteBuild_NewMask(int width, int height, double ratio = 1);
// The pixels a picture of a note's size takes at a scale: as many as the window system gives a
// window of that size.
QSize gNoteBuild_ScaledSize(int width, int height, double scale);
// The shaped window image: the face with alpha 255 - the mask's grey.
QImage gNoteBuild_Compose(const QImage &face, const QImage &mask);
// The same, made in the face's own memory when nobody else holds the face (the face is used up).
QImage gNoteBuild_Compose(QImage &&face, const QImage &mask);

// ---- header and text ----
int gNoteBuild_HeaderHeight(const cTheme *theme, const cNote *note);
void gNoteBuild_HeaderSeparator(QImage &picture, int headerHeight, const QString &type, bool inset);

// Where the header rows, icons and the body go on a face of the given width; the drawing and the
// tests share it. y values are baselines, icon values top-left corners; -1 when not drawn.
struct HeaderLayout
{
    int x0 = 10;
    int senderBaseline = -1;
    int senderChars = 0;
    int createdBaseline = -1;
    QString created; // the date as shown: the longest of its forms that fits, never cut
    int modifiedBaseline = -1;
    QString modified;
    int alarmTop = -1;
    QString originIcon; // resource name, empty when none
    int bodyBaseline = 0;
};
HeaderLayout gNoteBuild_Layout(const cTheme &theme, const cNote &note, int width);

// The tallest body a note lays out: what a window can be.
constexpr int kMaxBodyHeight = 32767;

// Draws header and body onto g for a face of the given width (the device's width when -1). The body
// gets bodyHeight pixels (the device's height when -1): the lines that fit are drawn, and when text
// follows them the last one ends in "…". Each paragraph of the body reads in its own direction: one
// whose first letter is of a right-to-left script is laid out from the right edge.
struct BodyLayout;
// A note's body as laid out for its height, kept by the note: its text is drawn from it however many
// other notes were laid out in between (null for a note without).
using BodyHold = std::shared_ptr<const BodyLayout>;
// The date rows of a note's header as shown. Making one reads the stored date and measures each of
// its forms in the local zone: kept with the note's body, they are made again only when a date, the
// header's font, the room for them or the local zone's offset from UTC changed.
struct HeaderDates
{
    struct Row
    {
        bool made = false;
        QString date; // the stored date the text was made for
        QString text;
    };
    Row created, modified;
    QString font; // the header's font family, the room and the zone's offset they were made for
    int room = -1;
    int zoneOffset = 0;
};
// The header's rows (the sender, the dates) as laid out for drawing: a row is shaped again only
// when its text or its font changed, and the sender's cut to its room measured again only when the
// sender, the font or the room changed. GUI thread only.
struct HeaderRows;
// What a note keeps of its text between paints: the body laid out for its height, the header's
// dates and its laid-out rows. Drawing from it makes again only what no longer serves, and keeps
// that.
struct KeptText
{
    BodyHold body;
    HeaderDates dates;
    std::shared_ptr<HeaderRows> rows; // null until the first paint
};
void gNoteBuild_DrawText(QPainter &g, const cTheme &theme, const cNote &note, bool alarming, int width = -1,
                         int bodyHeight = -1, KeptText *kept = nullptr);
// The header's date rows for a face of a width, from kept where they still serve; what is made
// again is kept there.
const HeaderDates &gNoteBuild_HeaderDates(HeaderDates &kept, const cTheme &theme, const cNote &note,
                                          int width);

// The body text wrapped as gNoteBuild_DrawText wraps it on a face of a width, laid out only as far
// as maxHeight reaches (at least one line), so its cost follows what is shown, not the text's length.
struct BodyExtent
{
    int height = 0;   // from the first line's top to the last shown line's bottom
    int lines = 0;    // lines shown
    bool cut = false; // text follows the shown lines
};
BodyExtent gNoteBuild_Body(const cTheme &theme, const cNote &note, int width, int maxHeight = kMaxBodyHeight);
int gNoteBuild_BodyHeight(const cTheme &theme, const cNote &note, int width, int maxHeight = kMaxBodyHeight);
// The layout gNoteBuild_Body made for these while it is still kept for reuse; null when none is (its
// extent was known without a layout, or other bodies were laid out since).
BodyHold gNoteBuild_KeptBody(const cTheme &theme, const cNote &note, int width, int maxHeight);
// What measuring a body takes, gathered on the GUI thread: the text, and the theme's body font as
// the GUI thread resolves it, so a worker thread measures with the very font the window draws with.
struct BodyMeasure
{
    QString message;
    QFont font;
    QString fontKey;
    int wrapWidth = 0;
    int maxHeight = 1;
};
// For gNoteBuild_Body(theme, note, width, maxHeight).
BodyMeasure gNoteBuild_BodyMeasure(const cTheme &theme, const cNote &note, int width, int maxHeight);
// The extent gNoteBuild_Body already knows for it, without laying anything out.
std::optional<BodyExtent> gNoteBuild_KnownBody(const BodyMeasure &measure);
// Measures on any thread: shares nothing, keeps nothing.
BodyExtent gNoteBuild_MeasureAlone(const BodyMeasure &measure);
// The extents of many bodies, in order, measured in chunks on worker threads and on the calling
// thread, which returns when all are done; gNoteBuild_Body answers with each from then on. What
// is known already is not measured again; a few bodies are laid out on the calling thread alone.
QList<BodyExtent> gNoteBuild_MeasureBodies(const QList<BodyMeasure> &bodies);
// Forgets every measured extent and kept layout (tests compare fresh measures).
void gNoteBuild_ForgetMeasured();

// What the text of a note is drawn from: the picture without text, the theme and the note (read
// on the GUI thread only), and the face's width and the body's height.
struct TextInputs
{
    QImage picture;
    const cTheme *theme = nullptr;
    const cNote *note = nullptr;
    bool alarming = false;
    int width = 0;
    int bodyHeight = 0;
    KeptText *kept = nullptr; // what the note keeps of its text: its header's dates come from there
};

// A note's header and body drawn into a picture on a worker thread, as gNoteBuild_DrawText draws
// them, while the GUI thread goes on. Jobs are taken up in the order they were started: when its
// turn comes, a job's inputs are gathered on the GUI thread (the theme, the note's shown fields,
// fonts, icons, all copied) and the picture comes back by value. A few workers draw, and no more
// pictures wait to be taken than a memory budget allows. Dropping the handle drops the job: one not
// begun never is, one being drawn is waited for. GUI thread only.
class PreparedText
{
public:
    PreparedText() = default;
    PreparedText(PreparedText &&other) noexcept;
    PreparedText &operator=(PreparedText &&other) noexcept;
    PreparedText(const PreparedText &) = delete;
    PreparedText &operator=(const PreparedText &) = delete;
    ~PreparedText();

    // Queues a job; gather is called on the GUI thread when its turn comes, never once the handle
    // is dropped (a collapsed note's strip is not drawn here).
    static PreparedText start(std::function<TextInputs()> gather);
    // The picture with its text when it was drawn from these very inputs, waited for while a worker
    // draws it; null when no worker has taken it up yet or the inputs changed (the caller draws it
    // itself). Empties the handle either way.
    QImage take(const QImage &picture, const cNote &note, bool alarming, int width, int bodyHeight);
    bool isEmpty() const { return !m_job; }
    // Whether a worker has drawn it (take() then answers at once).
    bool isDrawn() const;

    // While paused, jobs queue up and none is gathered or drawn (the windows of an opening are made
    // first); resuming lets them go in order.
    static void pause(bool paused);
    // Drops every job and waits for those being drawn; nothing is started from then on (the
    // program quits: fonts must not be used after the application is gone).
    static void stopAll();

private:
    void drop();
    std::shared_ptr<struct TextJob> m_job;
};

// The distance between two baselines of the body text.
qreal gNoteBuild_BodyLineHeight(const cTheme &theme);

// ---- light effects and sliced pictures ----
// The light picture: white, its alpha the sheen (alpha 255 - the mask grey of the old mask form).
QImage gNoteBuild_CreateReflection(int type, int width, int height, int corner);
QImage gNoteBuild_CreateReflectionMac(int width, int height, int corner);
QImage gNoteBuild_CreateReflectionTop(int width, int height, int corner);
QImage gNoteBuild_CreateReflectionTopBig(int width, int height, int corner);
QImage gNoteBuild_CreateReflectionCurve(int width, int height, int corner);
QImage gNoteBuild_CreateReflectionTopBottom(int width, int height, int corner);
QImage gNoteBuild_SplitBall(const QImage &source, int width, int height);

// Where the builders get their resource pictures: (name, kind 0 colour with alpha, 1 colour only,
// 2 alpha as grey) -> picture, a null picture when there is none. Tests replace it; an empty
// function restores the compiled-in resources. Returns the previous source.
using PictureSource = std::function<QImage(const QString &name, int kind)>;
PictureSource gNoteBuild_SetPictureSource(PictureSource source);

} // namespace gNoteBuild
