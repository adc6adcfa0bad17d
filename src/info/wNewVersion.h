#pragma once

#include "common/SingleWindow.h"

#include <QWidget>

class QPushButton;
class cInfoCanvas;
class cInfoLabel;

// The notice that a newer version is published: names it, beeps once, and opens the download
// address. While it is open gAppNewVersionShowing is true and it has a Window-menu entry.
class wNewVersion final : public QWidget, public SingleWindow<wNewVersion>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewVersion)

public:
    // The open notice, or a new one (shown at once).
    static wNewVersion *instance();
    static wNewVersion *wNewVersionAccessor() { return instance(); }
    // The notice's text for a version.
    static QString InfoText(const QString &version);

    cInfoLabel *stInfo1 = nullptr;
    cInfoCanvas *cvIcon = nullptr;
    QPushButton *pbDownload = nullptr;
    cInfoLabel *stInfo = nullptr;
    cInfoLabel *st = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    wNewVersion();
    void Event_Open();
    void Event_Close();
    void pbDownload_Action();
    void st_MouseDown();
};
