// One theme in typed fields, loaded from the themes store.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

// One theme in typed fields: what the face renderer and the note window read. Filled from the
// themes store by Load, or field by field by the theme editor. A record is a snapshot: a change
// to the store reaches it only at its next Load.
class cTheme
{
public:
    virtual ~cTheme() = default;

    // Fills every field from the store's theme of that name (letter case ignored) and applies the
    // load fix-ups. A name the store does not hold leaves the record as it was.
    virtual void Load(const QString &name);
    // The fix-ups Load applies after reading the fields (the colour types "Note", "Empty" and
    // "Imprint" fix, a width below 1, no separator on "Leopard"), so a record filled field by
    // field draws as a stored one.
    void applyLoadRules();

    // The 36 attribute names in the record's declared order.
    static const QStringList &attributeNames();
    // The same names in the order a theme is packed for another computer (after the version).
    static const QStringList &packedAttributeNames();
    // What a new theme is written with, in order: an attribute and its values for a new theme and
    // for the default theme (null: the screen font for the body font; as a new theme for the
    // default). Attributes not among them are left for a load to give the record's own values.
    struct Start
    {
        const char *attribute = nullptr;
        const char *newValue = nullptr;
        const char *defaultValue = nullptr;
    };
    static const std::vector<Start> &startValues();

    // The smallest and largest body text a note draws, in pixels: the smallest size the menus
    // offer, and a size that keeps the text's arithmetic far from overflowing.
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 512;
    // A font size from a file, a peer or a menu brought into that range.
    static int clampFontSize(int size);
    // The widest default width a theme may name: what note positions and sizes are kept within.
    static constexpr int kMaxDefWidth = 32767;

    QString stickytype;
    bool stickyresizable = false;
    int stickydefwidth = 0;
    QColor stickycolor = QColor(0, 0, 0);
    QColor stickycolortop = QColor(0, 0, 0);
    QColor stickycolorbottom = QColor(0, 0, 0);
    int stickybrightness = 0;
    bool stickypuzzleeffect = false;
    bool stickyscalewidth = false;
    bool stickyscaleheight = false;
    QString stickypicturepath; // absolute path; empty means no picture
    bool stickyshadow = false;
    int stickytransparancy = 0;
    bool stickyplaysound = false;
    QString stickysound;
    bool stickytornedges = false;
    bool stickyborder = false;
    QColor stickybordercolor = QColor(0, 0, 0);
    bool stickylighteffect = false;
    QString bodyfont;
    int bodyfontsize = 0;
    bool bodyfontbold = false;
    bool bodyfontitalic = false;
    QColor bodyfontcolor = QColor(0, 0, 0);
    bool headershow = false;
    bool headerrecipientshow = false;
    QColor headerrecipientcolor = QColor(0, 0, 0);
    bool headerdatecreatedshow = false;
    QColor headerdatecreatedcolor = QColor(0, 0, 0);
    bool headerdatemodifiedshow = false;
    QColor headerdatemodifiedcolor = QColor(0, 0, 0);
    bool headericonshow = false;
    bool headeralarmshow = false;
    bool headerseparatorshow = false;
    QString headerseparatortype;
    int stickylighteffecttype = 0;

    // Sets one field from its attribute text by the field's type; an unknown name changes nothing.
    void setField(const QString &attribute, const QString &text);
};
