#pragma once

#include "common/SingleWindow.h"

#include <QWidget>

#include <array>

class QPlainTextEdit;
class cInfoLabel;

// The read-only viewer of the agreement text, opened by the about box and the sign-up form. One
// viewer at a time; it has an entry in the Window menu while it is open.
class wLicAgreement final : public QWidget, public SingleWindow<wLicAgreement>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wLicAgreement)

public:
    // The open viewer, or a new one (shown at once, centred).
    static wLicAgreement *instance();
    static wLicAgreement *wLicAgreementAccessor() { return instance(); }
    // The agreement text (fixed English, LF line ends).
    static QString AgreementText();

    QPlainTextEdit *EUL = nullptr;
    std::array<cInfoLabel *, 2> st{};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    wLicAgreement();
    void Event_Open();
    void Event_Close();
};
