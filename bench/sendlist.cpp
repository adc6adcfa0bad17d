// The send window's SMS rebuild with 2,000 contacts and a folder of 2,000 vCards (two numbers each),
// first (cards parsed, list empty), repeated (nothing changed) and after one card changed, against
// filling the same list with 6,000 ready items, in alternating rounds. Goals: first rebuild at most 6
// times the fill, repeated at most 3 times, one card changed at most 6 times.
#include "BenchReport.h"
#include "app/App.h"
#include "app/QuilletApplication.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "send/cVCardBook.h"
#include "send/gSendRows.h"
#include "send/wSendNote.h"
#include "shell/gApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Measures the send window's recipient list in three states that follow from one another within a
// round: nothing cached, nothing changed, one card rewritten. main fills a temporary home with
// contacts and vCards, opens the window once and keeps a copy of its rows. That copy feeds the
// fill that serves as the floor and gives the row count each rebuild must reach. After the rounds
// the reading, sorting and row building are timed once on their own, for information.
const char kUsage[] =
    "usage: sendlist [--rounds N]\n"
    "The send window's SMS recipient list with 2,000 contacts and 2,000 vCards: first rebuild (goal <= 6x),\n"
    "repeated rebuild (goal <= 3x) and rebuild after one card changed (goal <= 6x), against filling the\n"
    "list with the same ready items (the floor), in N alternating rounds (5). The preferences a first\n"
    "start loads, with the own mobile number set. Runs offscreen.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed; 2 the benchmark could not run\n"
    "(its vCard files could not be written).\n";

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    // The home and the platform are set before the application object exists, so that what starts
    // with it already sees the temporary folders.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit(); // the preferences a first start writes
    gPreferences::gPref().GSMNumber = QStringLiteral("+44 7700 900000");
    App::instance();

    gContacts::ContactsInit();
    for (int i = 0; i < 2000; ++i) {
        gContacts::Contact c;
        c.User = QStringLiteral("user%1").arg(i);
        // Names run against the order of adding: user0 is Contact 1999 and user1999 is Contact 0,
        // so the contacts are not handed over already sorted.
        c.Name = QStringLiteral("Contact %1").arg(1999 - i);
        c.GSM = QStringLiteral("+44 7700 %1").arg(100000 + i);
        gContacts::ContactsAdd(c);
    }
    const QString folder = cVCardBook::folder();
    QDir().mkpath(folder);
    const auto writeCard = [&folder](int i, int number) {
        // The number is padded to four digits, so card 7 is card0007.vcf. Writing the same i again
        // replaces that card instead of adding one.
        QFile f(QStringLiteral("%1/card%2.vcf").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The second arg fills both places marked %2, so card 7 with number 1000007 gets +31 6
        // 1000007 and +49 30 1000007: two different numbers from one value.
        f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Last%1;First;;;\r\nTEL;TYPE=cell:+31 6 %2\r\n"
                               "TEL;TYPE=work:+49 30 %2\r\nEND:VCARD\r\n")
                    .arg(i)
                    .arg(number)
                    .toUtf8());
        return true;
    };
    for (int i = 0; i < 2000; ++i) {
        if (!writeCard(i, 1000000 + i))
            BenchReport::couldNotRun("sendlist: a vCard file could not be written");
    }

    auto *w = new wSendNote;
    w->doInit({}, QStringLiteral("C"), {}, {}, 3);
    // Taken before the rounds clear the window's list, and a value of its own, so it keeps the
    // full set of rows. With one number per contact and two per card that is 2,000 + 4,000 =
    // 6,000.
    const QList<cAddressee> ready = w->Userlist;
    std::printf("rows: %lld\n", static_cast<long long>(ready.size()));

    BenchReport::Comparison first(QStringLiteral("first rebuild of %1 rows").arg(ready.size()), 6.0);
    BenchReport::Comparison repeated(QStringLiteral("repeated rebuild"), 3.0);
    BenchReport::Comparison oneChanged(QStringLiteral("rebuild after one card changed"), 6.0);
    const auto fill = [&ready]() -> BenchReport::Figure {
        QListWidget list;
        QElapsedTimer t;
        t.start();
        // Updates are held back while the items go in, so the floor does not pay for a refresh
        // with each one.
        list.setUpdatesEnabled(false);
        for (const cAddressee &row : ready) {
            auto *item = new QListWidgetItem(row.Name());
            item->setData(Qt::UserRole, QVariant::fromValue(row));
            list.addItem(item);
        }
        list.setUpdatesEnabled(true);
        // Read before the list goes out of scope, so destroying its items is not part of the
        // floor.
        const double ms = t.nsecsElapsed() / 1e6;
        return list.count() == ready.size() ? BenchReport::Figure(ms) : std::nullopt;
    };
    // A rebuild counts only when it made every row.
    const auto rebuild = [w, &ready]() -> BenchReport::Figure {
        QElapsedTimer t;
        t.start();
        w->doBuildUserList();
        const double ms = t.nsecsElapsed() / 1e6;
        return w->Userlist.size() == ready.size() ? BenchReport::Figure(ms) : std::nullopt;
    };
    // One fill per round serves as the floor for all three figures. It runs first in even rounds
    // and last in odd ones, so that a drift in the machine's speed does not always favour the same
    // side.
    for (int run = 0; run < rounds; ++run) {
        BenchReport::Figure floor;
        if (run % 2 == 0)
            floor = fill();
        // The card cache, the shown items and the rows behind them are all emptied, so the next
        // rebuild starts from nothing. The repeated one relies on the state this first one leaves,
        // so the order must stay.
        cVCardBook::clearCache();
        w->lbUserlist->clear();
        w->Userlist.clear();
        const BenchReport::Figure firstMs = rebuild();
        const BenchReport::Figure repeatedMs = rebuild();
        // Each round gives card 1000 a number it has not had: 1001000 becomes 2000000 in round 0,
        // then 2000001 in round 1. The digit count stays at seven, so the file keeps its size, and
        // the card still yields two rows, so the row count check holds.
        if (!writeCard(1000, 2000000 + run))
            BenchReport::couldNotRun("sendlist: a vCard file could not be written");
        const BenchReport::Figure changedMs = rebuild();
        if (run % 2 == 1)
            floor = fill();
        first.add(firstMs, floor);
        repeated.add(repeatedMs, floor);
        oneChanged.add(changedMs, floor);
    }
    // Where a repeated rebuild spends its time.
    QElapsedTimer part;
    // The last rebuild has just read the cards and nothing has changed since, so this is the
    // repeated case. Filling the list widget is not among the parts, so they need not add up to a
    // whole rebuild.
    part.start();
    const QList<cVCardBook::Person> persons = cVCardBook::persons();
    const double read = part.nsecsElapsed() / 1e6;
    part.restart();
    const std::vector<gContacts::Contact> sorted = gSendRows::sortedByName(gContacts::Contacts());
    const double sort = part.nsecsElapsed() / 1e6;
    part.restart();
    // Comes last because it takes the results of both earlier steps; the restart before it keeps
    // their time out of its figure.
    const QList<cAddressee> rows = gSendRows::smsRows(sorted, persons);
    const double build = part.nsecsElapsed() / 1e6;
    std::printf("parts of a repeated rebuild: cards %.1f ms, sort %.1f ms, rows %.1f ms\n", read, sort,
                build);

    first.print();
    repeated.print();
    oneChanged.print();
    w->close();
    return first.met() && repeated.met() && oneChanged.met() ? 0 : 1;
}
