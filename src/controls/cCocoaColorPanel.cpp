/*
 * Runs one colour dialog and passes its changes to the swatch bound to it. SetFocusOnColorBevel
 * stores the swatch and loads its colour into the dialog; m_settingColor is raised meanwhile, so
 * Changed returns early and that colour is not sent back as a pick. The swatch is held by a
 * QPointer, so once it is destroyed Changed does nothing.
 */
#include "controls/cCocoaColorPanel.h"

#include "common/gAppBase.h"
#include "controls/cCocoaColorBevel.h"

cCocoaColorPanel::cCocoaColorPanel(QWidget *parent) : QColorDialog(parent)
{
    setObjectName(QStringLiteral("ColorPanel"));
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Colors")));
    setModal(false);
    setOption(QColorDialog::NoButtons, true);
    connect(this, &QColorDialog::currentColorChanged, this, [this] {
        if (m_continuous)
            Changed();
    });
    connect(this, &QColorDialog::colorSelected, this, [this] {
        if (!m_continuous)
            Changed();
    });
}

cCocoaColorPanel::~cCocoaColorPanel() = default;

cCocoaColorBevel *cCocoaColorPanel::boundSwatch() const
{
    return ColorBevel;
}

void cCocoaColorPanel::SetFocusOnColorBevel(cCocoaColorBevel *bevel)
{
    if (!bevel)
        return;
    ColorBevel = bevel;
    SetColorValue(bevel->ProcessingColor);
}

QRgb cCocoaColorPanel::ColorValue() const
{
    // rgb() carries alpha in the top byte; the mask removes it, so opaque red gives 0xFF0000.
    return currentColor().rgb() & 0xFFFFFF;
}

void cCocoaColorPanel::SetColorValue(const QColor &color)
{
    // Only the change this call causes is kept from the swatch; every change the user makes
    // reaches it.
    m_settingColor = true;
    setCurrentColor(QColor(color.red(), color.green(), color.blue()));
    m_settingColor = false;
}

void cCocoaColorPanel::Show()
{
    show();
    raise();
    activateWindow();
}

void cCocoaColorPanel::Close()
{
    hide();
}

void cCocoaColorPanel::Changed()
{
    if (m_settingColor || !ColorBevel)
        return;
    ColorBevel->ProcessingColor = QColor::fromRgb(ColorValue());
    ColorBevel->DisplayColorRect();
}
