#pragma once

#include "account/cChangeDialog.h"
#include "common/SingleWindow.h"

class wServerConfig;

// Changes the sub-server account's contact name and e-mail address, once the stored sub-server
// password has been typed again. OK queues "newcontact"; on success the settings window's page and
// the preferences hold the new values.
class wNewSubServerContact final : public cContactChange, public SingleWindow<wNewSubServerContact>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewSubServerContact)

public:
    static void showOn(wServerConfig *config);

protected:
    void okPressed() override;
    void succeeded() override;
    void tellFailure(int code) override;

private:
    explicit wNewSubServerContact(wServerConfig *config);
    void efPassword_TextChange();
};
