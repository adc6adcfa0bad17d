#pragma once

#include "account/cChangeDialog.h"
#include "common/SingleWindow.h"

class wServerConfig;

// Changes the online account's password: the current one once, the new one twice. OK sends
// "newpassword"; on success the new password is stored at once and shown in the settings window.
class wNewPassword final : public cPasswordChange, public SingleWindow<wNewPassword>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewPassword)

public:
    // Opens the dialog over the settings window, which it writes back to.
    static void showOn(wServerConfig *config);

protected:
    void okPressed() override;
    void succeeded() override;
    void tellFailure(int code) override;

private:
    explicit wNewPassword(wServerConfig *config);
};
