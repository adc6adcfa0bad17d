#pragma once

#include "account/cAccountDialog.h"
#include "common/SingleWindow.h"

#include <array>

class QLabel;
class QPushButton;
class cLinkLabel;

// A short help on note encryption, as a sheet of the server settings window, with a link to a
// public page on the AES standard. OK (or Return) closes it.
class wEncryptionHelp final : public cAccountDialog, public SingleWindow<wEncryptionHelp>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wEncryptionHelp)

public:
    static void showOn(QWidget *parent);

    static const char *const kHelpAddress;

    std::array<QLabel *, 1> st{};
    QPushButton *pbOK = nullptr;
    cLinkLabel *stURL = nullptr;

private:
    explicit wEncryptionHelp(QWidget *parent);
};

// A one-line label that underlines while the pointer is over it and opens its text as a web
// address on the press.
class cLinkLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cLinkLabel)

public:
    cLinkLabel(QWidget *parent, const QString &text);
    QString text() const { return m_text; }
    bool underlined() const { return m_under; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_text;
    bool m_under = false;
};
