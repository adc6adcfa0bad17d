#include "QuilletTest.h"

#include "controls/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace QuilletTest;

class tst_ComboBoxAccessible : public QObject
{
    Q_OBJECT

private slots:
    void name_data();
    void name();
    void listOpensAndCloses();
};

void tst_ComboBoxAccessible::name_data()
{
    QTest::addColumn<QString>("caption"); // of the label whose buddy the list is; empty for none
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("name");
    QTest::newRow("captioned") << "Category"
                               << ""
                               << "Category";
    QTest::newRow("named") << ""
                           << "Theme"
                           << "Theme";
    QTest::newRow("named-over-caption") << "Category"
                                        << "Theme"
                                        << "Theme";
    // Neither: the item it shows is all there is to say.
    QTest::newRow("neither") << ""
                             << ""
                             << "Work";
}

// A drop-down list is named by its accessible name or its caption, and tells the item it shows as
// its value.
void tst_ComboBoxAccessible::name()
{
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    QFETCH(QString, name);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QComboBox;
    list->addItems({QStringLiteral("Default"), QStringLiteral("Work")});
    list->setCurrentIndex(1);
    list->setAccessibleName(accessibleName);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption);
        label->setBuddy(list);
        layout->addWidget(label);
    }
    layout->addWidget(list);
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(list);
    QVERIFY(described);
    QCOMPARE(described->role(), QAccessible::ComboBox);
    QCOMPARE(described->text(QAccessible::Name), name);
    QCOMPARE(described->text(QAccessible::Value), QStringLiteral("Work"));
    // The list of items is its child, as a reader walks it.
    QCOMPARE(described->childCount(), 1);
    QCOMPARE(described->child(0)->object(), list->view());
    QCOMPARE(described->indexOfChild(described->child(0)), 0);
}

// The reader's show-menu action opens the list and closes it again.
void tst_ComboBoxAccessible::listOpensAndCloses()
{
    QComboBox list;
    list.addItems({QStringLiteral("Default"), QStringLiteral("Work")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(&list);
    QAccessibleActionInterface *actions = described->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    QVERIFY(described->state().collapsed);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(list.view()->isVisible());
    QVERIFY(described->state().expanded);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!list.view()->isVisible());
}

QUILLET_TEST_MAIN(tst_ComboBoxAccessible)
#include "tst_comboboxaccessible.moc"
