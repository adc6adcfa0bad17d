#pragma once

#include "account/cChangeDialog.h"
#include "common/SingleWindow.h"

class wServerConfig;

// Changes the name and e-mail address the online server keeps for the account, once the stored
// password has been typed. OK sends "newcontact"; on success both are stored at once and shown in
// the settings window.
class wNewContact final : public cContactChange, public SingleWindow<wNewContact>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewContact)

public:
    static void showOn(wServerConfig *config);

protected:
    void okPressed() override;
    void succeeded() override;
    void tellFailure(int code) override;

private:
    explicit wNewContact(wServerConfig *config);
    void efPassword_TextChange();
};
