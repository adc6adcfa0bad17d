/*
 * Checks how list rows are painted and how a label shows the number of rows in a list. The
 * painting cases run the delegate into an image in memory and compare single pixels, so they
 * depend on the row size set here as well as on the colours. The label cases tie a cItems to a
 * view with a model and read its text after Update, because the label does not follow the model by
 * itself.
 */
#include "QuilletTest.h"

#include "common/Exceptions.h"
#include "common/cItems.h"
#include "common/gLBox.h"
#include "common/gLBoxDelegate.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTranslator>
#include <QTreeView>

using namespace QuilletTest;

namespace {

const int kWidth = 60;
const int kRowHeight = 16;

// Paints the model's rows through the delegate into an image, one row under the other.
QImage paintRows(gLBoxDelegate &delegate, QStandardItemModel &model, int selectedRow, bool active)
{
    QImage image(kWidth, kRowHeight * model.rowCount(), QImage::Format_ARGB32_Premultiplied);
    // White is also the colour expected of odd rows, so a row the delegate leaves unpainted looks
    // the same as a white one.
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < model.rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, row * kRowHeight, kWidth, kRowHeight);
        // No view is involved, so the states a view would set are put together by hand. A
        // selectedRow of -1 matches no row and leaves them all unselected.
        option.state = QStyle::State_Enabled;
        if (active)
            option.state |= QStyle::State_Active;
        if (row == selectedRow)
            option.state |= QStyle::State_Selected;
        delegate.paint(&painter, option, model.index(row, 0));
    }
    return image;
}

// Translates a single source text and leaves the others to the usual lookup.
class TwiceTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file calls itself empty, and installTranslator returns false
    // for an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "localizable") == 0 && qstrcmp(source, "^0 items") == 0)
            return "^0 items (^0)";
        // A null string means "not translated", so Qt goes on to the next translator or the source
        // text.
        return {};
    }
};

QColor at(const QImage &image, int x, int y)
{
    // QColor built from a QRgb ignores alpha, so only the three colour channels are compared.
    return QColor(image.pixel(x, y));
}

} // namespace

class tst_lists : public QObject
{
    Q_OBJECT

private slots:
    void stripesAndEdges();
    void selectedRow_data();
    void selectedRow();
    void screenFont();
    void header();
    void itemCount_data();
    void itemCount();
    void itemCountTranslation();
    void itemCountWithoutList();
    void itemCountOpens();
};

void tst_lists::stripesAndEdges()
{
    QStandardItemModel model(5, 1);
    gLBoxDelegate delegate;
    const QImage image = paintRows(delegate, model, -1, true);
    for (int row = 0; row < 5; ++row) {
        // The middle of the row, for row 3 at 3 * 16 + 8 = 56, away from the lines at its borders.
        // Even rows are tinted, odd ones white.
        const int y = row * kRowHeight + 8;
        QCOMPARE(at(image, 10, y), row % 2 == 0 ? QColor(237, 243, 254) : QColor(Qt::white));
        // The last pixel column, x = 59, holds the edge line in both kinds of row.
        QCOMPARE(at(image, kWidth - 1, y), QColor(212, 212, 212));
    }
}

// The search colours apply only while the list is active; an inactive selection is the same grey
// with or without search.
void tst_lists::selectedRow_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<QColor>("middle");
    QTest::newRow("active") << false << true << QColor(15, 145, 224) << QColor(40, 144, 224);
    QTest::newRow("inactive") << false << false << QColor(145, 145, 145) << QColor(144, 144, 144);
    QTest::newRow("search-active") << true << true << QColor(251, 128, 0) << QColor(255, 164, 0);
    QTest::newRow("search-inactive") << true << false << QColor(145, 145, 145) << QColor(144, 144, 144);
}

void tst_lists::selectedRow()
{
    QFETCH(bool, search);
    QFETCH(bool, active);
    QFETCH(QColor, line);
    QFETCH(QColor, middle);
    QStandardItemModel model(1, 1);
    gLBoxDelegate delegate;
    delegate.setSearchSelection(search);
    const QImage image = paintRows(delegate, model, 0, active);
    // The top line has a colour of its own, so it is read at y = 0 and the fill halfway down, at y
    // = 8.
    QCOMPARE(at(image, 20, 0), line);
    QCOMPARE(at(image, 20, 8), middle);
    // The text painter still draws the right edge on a selected row.
    QCOMPARE(at(image, kWidth - 1, 8), QColor(212, 212, 212));
}

// An empty font name falls back to the default one. The painter is used twice so that the second
// call has to set the pen back from white to black.
void tst_lists::screenFont()
{
    QCOMPARE(gLBox::LBoxFont(QString()), QString("Lucida Grande"));
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    gLBox::LBoxCellTextPaint(painter, image.rect(), true);
    QCOMPARE(painter.font().pixelSize(), 11);
    QCOMPARE(painter.pen().color(), QColor(Qt::white));
    gLBox::LBoxCellTextPaint(painter, image.rect(), false);
    QCOMPARE(painter.pen().color(), QColor(Qt::black));
}

void tst_lists::header()
{
    QStandardItemModel model(1, 2);
    QTreeView view;
    view.setModel(&model);
    gLBox::LBoxSetHeader(&view, 1, "Name", gLBox::AlignLeft, 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, gLBox::HeaderOffsetRole).toInt(), 2);
    // Masked rather than compared, since the stored alignment may also carry a vertical flag.
    QVERIFY(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

// Zero and one have wordings of their own. The last row makes sure that no group separator
// appears: "1000", not "1,000".
void tst_lists::itemCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << "No items";
    QTest::newRow("one") << 1 << "1 item";
    QTest::newRow("two") << 2 << "2 items";
    QTest::newRow("thousand-ungrouped") << 1000 << "1000 items";
}

void tst_lists::itemCount()
{
    QFETCH(int, rows);
    QFETCH(QString, expected);
    QStandardItemModel model(rows, 1);
    QListView list;
    list.setModel(&model);
    cItems label;
    label.ConnectedWith = &list;
    label.Update();
    QCOMPARE(label.text(), expected);
}

void tst_lists::itemCountTranslation()
{
    // A translation holding "^0" twice shows the count in place of the first only.
    TwiceTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QStandardItemModel model(3, 1);
    QListView list;
    list.setModel(&model);
    cItems label;
    label.ConnectedWith = &list;
    label.Update();
    // Removed before the check, because a failing QCOMPARE leaves the slot at once.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(label.text(), QString("3 items (^0)"));
}

// Update has to clear the text before it throws, so that no old count stays on show.
void tst_lists::itemCountWithoutList()
{
    cItems label;
    label.setText("old");
    QVERIFY_THROWS_EXCEPTION(NilObjectException, label.Update());
    QCOMPARE(label.text(), QString());
}

void tst_lists::itemCountOpens()
{
    QStandardItemModel model(2, 1);
    QListView list;
    list.setModel(&model);
    cItems label;
    // The list is set only in the Open handler. The text is right after show() only if the label
    // emits Open and then counts, without a call to Update here.
    connect(&label, &cItems::Open, &label, [&] { label.ConnectedWith = &list; });
    label.show();
    QCOMPARE(label.text(), QString("2 items"));
    model.appendRow(new QStandardItem("x"));
    QCOMPARE(label.text(), QString("2 items")); // until the window asks
    label.Update();
    QCOMPARE(label.text(), QString("3 items"));
}

QUILLET_TEST_MAIN(tst_lists)
#include "tst_lists.moc"
