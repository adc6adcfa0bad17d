#include "send/SendSources.h"

#include "app/ConnectionPoints.h"
#include "net/gBonjour.h"
#include "send/cSubServerUserlistFetch.h"

namespace SendSources {

namespace {

QStringList &list()
{
    static QStringList l;
    return l;
}

Hooks defaults()
{
    Hooks h;
    h.BonjourUsers = [] { return gBonjour::BonjourUsers(); };
    h.gBonjourBrowse = [] { gBonjour::gBonjourBrowse(); };
    h.gQLSSUserlist = [] { return list(); };
    h.gQLSSBuildUserlistClean = [] { list().clear(); };
    h.gQLSSGetAddress = [] {
        if (ConnectionPoints::points().gQLSSGetAddress)
            return ConnectionPoints::points().gQLSSGetAddress();
        return QStringLiteral("0.0.0.0");
    };
    h.gQLSSGetPort = [] { return 12330; };
    h.userListRequest = [](const QString &address, int port, QTimer *refresher, QObject *parent) -> QObject * {
        auto *fetch = new cSubServerUserlistFetch(parent);
        fetch->start(address, port, refresher);
        return fetch;
    };
    return h;
}

} // namespace

Hooks &hooks()
{
    static Hooks h = defaults();
    return h;
}

void reset()
{
    hooks() = defaults();
    list().clear();
}

QStringList userlist()
{
    return list();
}

void setUserlist(const QStringList &lines)
{
    list() = lines;
}

} // namespace SendSources
