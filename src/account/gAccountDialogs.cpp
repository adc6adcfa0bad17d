#include "account/gAccountDialogs.h"

#include "account/cFieldFilter.h"
#include "account/cTicketWait.h"
#include "app/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "info/InfoWidgets.h"
#include "net/ServerErrors.h"

#include <QLineEdit>
#include <QPushButton>

namespace gAccountDialogs {

QString loc(const char *key)
{
    return gApp::gAppLocalizeGet(QString::fromUtf8(key));
}

QLineEdit *field(QWidget *parent, const char *name, int x, int y, int width, bool password)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setFont(gInfo::pixelFont(11));
    f->setGeometry(x, y, width, 20);
    if (password)
        f->setEchoMode(QLineEdit::Password);
    cFieldFilter::install(f);
    return f;
}

QLabel *label(QWidget *parent, int index, const char *key, int y)
{
    auto *l = new cInfoLabel(parent, QStringLiteral("st(%1)").arg(index), loc(key), 11, false, QColor(0, 0, 0),
                             QRect(3, y, 164, 20), false);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const char *key, int x)
{
    auto *b = new QPushButton(loc(key), parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(gInfo::pixelFont(13));
    b->setGeometry(x, 123, 100, 20);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

bool accountOrAlert(QWidget *parent)
{
    if (gPreferences::gPrefHasAccount())
        return true;
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = loc("There is no online account yet.");
    request.explanation = loc("Enter the network identifier that was mailed to you after your signup first.");
    request.parent = parent;
    gAlert::show(request);
    return false;
}

void failureAlert(int code)
{
    ServerErrors::dialog(loc("Server connection error"), cTicketWait::failureText(code), 0);
}

} // namespace gAccountDialogs
