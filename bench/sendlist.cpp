// The send window's SMS rebuild with 2,000 contacts and a folder of 2,000 vCards (two numbers each),
// first (cards parsed, list empty), repeated (nothing changed) and after one card changed, against
// filling the same list with 6,000 ready items. Targets: first rebuild at most 6 times the fill,
// repeated at most 3 times (the one-card change has none; it shows what an edit costs).
#include "app/App.h"
#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/gContacts.h"
#include "send/cVCardBook.h"
#include "send/gSendRows.h"
#include "send/wSendNote.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPref().GSMNumber = QStringLiteral("+44 7700 900000");
    App::instance();

    gContacts::ContactsInit();
    for (int i = 0; i < 2000; ++i) {
        gContacts::Contact c;
        c.User = QStringLiteral("user%1").arg(i);
        c.Name = QStringLiteral("Contact %1").arg(1999 - i);
        c.GSM = QStringLiteral("+44 7700 %1").arg(100000 + i);
        gContacts::ContactsAdd(c);
    }
    const QString folder = cVCardBook::folder();
    QDir().mkpath(folder);
    const auto writeCard = [&folder](int i, int number) {
        QFile f(QStringLiteral("%1/card%2.vcf").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Last%1;First;;;\r\nTEL;TYPE=cell:+31 6 %2\r\n"
                               "TEL;TYPE=work:+49 30 %2\r\nEND:VCARD\r\n")
                    .arg(i)
                    .arg(number)
                    .toUtf8());
        return true;
    };
    for (int i = 0; i < 2000; ++i) {
        if (!writeCard(i, 1000000 + i))
            return 1;
    }

    auto *w = new wSendNote;
    w->doInit({}, QStringLiteral("C"), {}, {}, 3);
    const QList<cAddressee> ready = w->Userlist;
    std::printf("rows: %lld\n", static_cast<long long>(ready.size()));

    QList<double> fill, first, repeated, oneChanged;
    for (int run = 0; run < 5; ++run) {
        QListWidget list;
        QElapsedTimer t;
        t.start();
        list.setUpdatesEnabled(false);
        for (const cAddressee &row : ready) {
            auto *item = new QListWidgetItem(row.Name());
            item->setData(Qt::UserRole, QVariant::fromValue(row));
            list.addItem(item);
        }
        list.setUpdatesEnabled(true);
        fill << t.nsecsElapsed() / 1e6;

        cVCardBook::clearCache();
        w->lbUserlist->clear();
        w->Userlist.clear();
        t.restart();
        w->doBuildUserList();
        first << t.nsecsElapsed() / 1e6;
        t.restart();
        w->doBuildUserList();
        repeated << t.nsecsElapsed() / 1e6;
        if (!writeCard(1000, 2000000 + run))
            return 1;
        t.restart();
        w->doBuildUserList();
        oneChanged << t.nsecsElapsed() / 1e6;
    }
    // Where a repeated rebuild spends its time.
    QElapsedTimer part;
    part.start();
    const QList<cVCardBook::Person> persons = cVCardBook::persons();
    const double read = part.nsecsElapsed() / 1e6;
    part.restart();
    const std::vector<gContacts::Contact> sorted = gSendRows::sortedByName(gContacts::Contacts());
    const double sort = part.nsecsElapsed() / 1e6;
    part.restart();
    const QList<cAddressee> rows = gSendRows::smsRows(sorted, persons);
    const double build = part.nsecsElapsed() / 1e6;
    std::printf("parts of a repeated rebuild: cards %.1f ms, sort %.1f ms, rows %.1f ms\n", read, sort, build);

    const double base = median(fill);
    std::printf("fill of 6000 ready items: %.1f ms\n", base);
    std::printf("first rebuild:    %.1f ms  ratio %.2f (target <= 6)\n", median(first), median(first) / base);
    std::printf("repeated rebuild: %.1f ms  ratio %.2f (target <= 3)\n", median(repeated), median(repeated) / base);
    std::printf("one card changed: %.1f ms  ratio %.2f\n", median(oneChanged), median(oneChanged) / base);
    w->close();
    return 0;
}
