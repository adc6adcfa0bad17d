#pragma once

#include <QColorDialog>
#include <QPointer>

class cCocoaColorBevel;

// The application's one colour panel: a non-modal colour dialog bound to one swatch at a time;
// every colour the user picks, also while dragging, goes into the bound swatch.
class cCocoaColorPanel final : public QColorDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cCocoaColorPanel)

public:
    explicit cCocoaColorPanel(QWidget *parent = nullptr);
    ~cCocoaColorPanel() override;

    void setContinuous(bool on) { m_continuous = on; }
    bool continuous() const { return m_continuous; }
    // Binds the panel to the swatch and shows the swatch's colour; none leaves the binding alone.
    void SetFocusOnColorBevel(cCocoaColorBevel *bevel);
    // The panel's colour as 24-bit RGB.
    QRgb ColorValue() const;
    void SetColorValue(const QColor &color);
    void Show();
    void Close();

    cCocoaColorBevel *boundSwatch() const;

private:
    void Changed();

    QPointer<cCocoaColorBevel> ColorBevel;
    bool m_settingColor = false; // the panel's own colour change, not the user's
    bool m_continuous = false;
};
