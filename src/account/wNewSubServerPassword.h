#pragma once

#include "account/cChangeDialog.h"
#include "common/SingleWindow.h"

class wServerConfig;

// Changes the sub-server account's password: the current one once, the new one twice. OK queues
// "newpassword"; on success the new password is stored (and saved) and shown on the settings page.
class wNewSubServerPassword final : public cPasswordChange, public SingleWindow<wNewSubServerPassword>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewSubServerPassword)

public:
    static void showOn(wServerConfig *config);

protected:
    void okPressed() override;
    void succeeded() override;
    void tellFailure(int code) override;

private:
    explicit wNewSubServerPassword(wServerConfig *config);
};
