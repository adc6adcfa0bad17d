#pragma once

#include "account/cAccountDialog.h"

#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class cProgressWheel;
class cServerEngine;
class cTicketWait;
class wServerConfig;

// The frame the account change dialogs share: three labelled fields over Cancel and OK, the busy
// wheel, and the wait on the request's ticket. While a request runs every control is off and
// Escape does nothing; a failure is told by the dialog and gives the controls back.
class cChangeDialog : public cAccountDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cChangeDialog)

public:
    static constexpr int kPeriodMs = 1000;

    QPushButton *pbCancel = nullptr;
    QPushButton *pbOK = nullptr;
    std::array<QLabel *, 3> st{};
    cProgressWheel *caNetwork = nullptr;
    cTicketWait *tmChange = nullptr;

protected:
    struct Field
    {
        const char *name;
        const char *label;
        int width;
        bool masked;
    };
    using Refuse = bool (*)(const QString &key);
    using Filter = QString (*)(const QString &text);

    // Over the settings window it writes back to; OK starts disabled; the requests go to engine's
    // queue. The buttons stand at the foot of its height.
    cChangeDialog(wServerConfig *config, const QString &name, int width, int height,
                  const std::array<Field, 3> &fields, cServerEngine *engine);

    QLineEdit *fieldAt(int index) const { return m_fields.at(size_t(index)); }
    // Fields 1 and 2 take a new password twice: keys refuse() refuses never enter, the text is
    // filtered when a field is left, the second field is on while the first holds text, and OK is
    // on while both are equal, not empty and unchanged by filter(). Leaving the second field
    // different empties both with a message.
    void keepNewPasswordPair(Refuse refuse, Filter filter);
    // The request is queued: the wheel turns and the controls are off until its ticket is answered.
    void waitOn(qint64 ticket);
    void setControlsEnabled(bool on);
    void escapePressed() override;

    virtual void okPressed() = 0;
    virtual void succeeded() = 0;
    virtual void tellFailure(int code) = 0;

    QPointer<wServerConfig> m_config;

private:
    void answered(bool ok, int code);
    void newPasswordOKEnabling();
    void newPasswordLeft();

    std::array<QLineEdit *, 3> m_fields{};
    Filter m_filter = nullptr;
    bool m_inLostFocus = false;
};

// The contact change dialogs of the online and the sub-server account: the stored password, then
// the name and the e-mail address, over the settings window they write back to.
class cContactChange : public cChangeDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cContactChange)

public:
    QLineEdit *efPassword = nullptr;
    QLineEdit *efName = nullptr;
    QLineEdit *efEmailaddress = nullptr;

protected:
    cContactChange(wServerConfig *config, const QString &name, cServerEngine *engine);
};

// The password change dialogs of the online and the sub-server account: the current password
// once, the new one twice, over the settings window they write back to. A new password keeps to the
// sign-up alphabet, and the rule stands under the fields: a password field shows no key it refuses.
class cPasswordChange : public cChangeDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cPasswordChange)

public:
    QLineEdit *efOld = nullptr;
    QLineEdit *efNew1 = nullptr;
    QLineEdit *efNew2 = nullptr;
    // Under the fields: which characters a new password keeps.
    QLabel *stRule = nullptr;

protected:
    cPasswordChange(wServerConfig *config, const QString &name, cServerEngine *engine);
};
