/*
 * Edits one contact on behalf of either of two hosts, the options window or the send window.
 * Opening fills the group list and the category and theme menus; the caller then connects a host,
 * sets selectedRow and calls Init, which copies a row or the defaults for a new contact into the
 * controls. That order matters, because Init reads the host and selects menu entries by name.
 * Groups are assigned by dragging names from one list to the other, and an event filter tidies
 * fields and screens keys. Save builds a fresh contact from the controls and hands it to the
 * connected host; Cancel drops it.
 */
#include "contacts/wContactMod.h"
#include "common/gAppBase.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gLBoxDelegate.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/cContactsHosts.h"
#include "contacts/gContactsDialogs.h"
#include "contacts/stores/gContacts.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

namespace {

using gContactsDialogs::place;

QLabel *icon(QWidget *container, const QString &name, const QString &picture, int left, int top, int size)
{
    auto *label = place(new QLabel, container, name, left, top, size, size);
    // The picture is drawn at its own size from the top left corner; the label does not scale it,
    // so one larger than size is cut off.
    label->setPixmap(QPixmap::fromImage(BundleResources::picture(picture)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The "Available" list: every row can be dragged out as a group name.
class GroupSourceList final : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {wContactMod::groupMimeType()}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        // A null result makes the view give up the drag. Otherwise the one selected name travels
        // as UTF-8, which lbListGroupsYes_DropObject decodes, and the drag takes ownership of the
        // data.
        if (items.isEmpty())
            return nullptr;
        auto *mime = new QMimeData;
        mime->setData(wContactMod::groupMimeType(), items.front()->text().toUtf8());
        return mime;
    }
};

// The "Classified" list: takes group names dropped on it.
class GroupTargetList final : public QListWidget
{
public:
    // The list does not insert rows itself; what happens to a dropped name is left to the
    // callback, which must be callable for as long as the list exists.
    GroupTargetList(std::function<void(const QMimeData *)> dropped) : m_dropped(std::move(dropped))
    {
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Drags without the group format stay unaccepted, so text or files from elsewhere cannot
        // be dropped. The move handler repeats the test because Qt asks again as the pointer
        // moves, and the base class is not called.
        if (event->mimeData()->hasFormat(wContactMod::groupMimeType()))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasFormat(wContactMod::groupMimeType()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        // The base handler is left out on purpose of order: it would insert a row of its own, past
        // the duplicate check and sorting in the callback.
        m_dropped(event->mimeData());
        event->acceptProposedAction();
    }

private:
    std::function<void(const QMimeData *)> m_dropped;
};

// A one-column list with its heading row above it, in the rectangle the layout gives the list.
void setUpGroupList(QListWidget *list, const QString &heading)
{
    QWidget *box = list->parentWidget();
    // Read before anything is moved, so the list must already have been placed. The heading takes
    // the top 18 pixels and the list overlaps it by one, so that their borders share a line: a
    // 126-pixel area gives a list 109 high starting at offset 17, which ends at 126 again.
    const QRect area = list->geometry();
    constexpr int headingHeight = 18;
    auto *title = new QLabel(heading, box);
    title->setObjectName(list->objectName() + QStringLiteral("Heading"));
    title->setGeometry(area.x(), area.y(), area.width(), headingHeight);
    title->setIndent(4);
    title->setAutoFillBackground(true);
    title->setFrameShape(QFrame::StyledPanel);
    list->setGeometry(area.x(), area.y() + headingHeight - 1, area.width(),
                      area.height() - headingHeight + 1);
    const QFont font = gWindow::pixelFont(QFont(gWindow::gPrefScreenFont()), 11);
    list->setFont(font);
    title->setFont(font);
    list->setItemDelegate(new gLBoxDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setAccessibleName(heading);
}

QStringList listTexts(const QListWidget *list)
{
    // Keeps the order shown, which is also the order in which Save joins the groups.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void sortList(QListWidget *list)
{
    // Sorts copies of the texts and rebuilds the rows. The old items are deleted, so item pointers
    // and the selection do not survive a call. Ignoring case puts "alpha" before "Beta", and the
    // stable sort keeps names that differ in case alone in their former order.
    QStringList texts = listTexts(list);
    std::stable_sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    list->clear();
    list->addItems(texts);
}

// The old key codes the key filter judges, from Qt's key; judged by key(), not text(), so that
// Ctrl+A, C, V and X reach the field.
QString keyCode(const QKeyEvent *event)
{
    // Keys without a printable character are mapped to a control character first; the printable
    // range and the fallback follow below.
    switch (event->key()) {
    case Qt::Key_Return: return QString(QChar(13));
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Delete: return QString(QChar(127));
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QString(QChar(9));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    default: break;
    }
    // Qt's key values in this range equal the ASCII codes, with letters in upper case, so a and A
    // both give "A". Ctrl+C gives "C" here, whereas its text() would be character 3, the code used
    // above for Enter.
    if (event->key() >= 0x20 && event->key() <= 0x7e)
        return QString(QChar(event->key()));
    // Reached by the remaining keys, such as accented letters; a modifier pressed alone gives an
    // empty string.
    return event->text();
}

} // namespace

QString wContactMod::groupMimeType()
{
    // The source list, the target list and the drop handler must agree on this name, so all of
    // them fetch it here.
    return QStringLiteral("application/x-quillet-group");
}

wContactMod *wContactMod::instance()
{
    // Event_Open fills the lists but not the fields; the caller still has to call Init.
    return openOrMake([] { return new wContactMod; }, [](wContactMod *editor) { editor->Event_Open(); });
}

wContactMod::wContactMod(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wContactMod"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The order is fixed: wireControls connects signals and installs filters on widgets that
    // CreateControls makes.
    Layout();
    CreateControls();
    wireControls();
}

wContactMod::~wContactMod()
{
    // Pairs with the gWinInfoAppend in Event_Open, under the same name.
    gWindow::gWinInfoRemove(QStringLiteral("wContactMod"));
}

void wContactMod::Layout()
{
    setWindowTitle(gApp::gAppLocalizeGet("Contacts"));
    setFixedSize(670, 480);
    setSizeGripEnabled(false);
}

void wContactMod::CreateControls()
{
    // Positions are counted from the dialog even for controls inside a box: lbListGroupsYes at 28,
    // 250 lies 16 right of and 30 below the corner of gbGroup at 12, 220.
    gbName =
        place(new QGroupBox(gApp::gAppLocalizeGet("Name")), this, QStringLiteral("gbName"), 12, 14, 345, 193);
    efName = place(new QLineEdit, gbName, QStringLiteral("efName"), 163, 48, 160, 20);
    efUser = place(new QLineEdit, gbName, QStringLiteral("efUser"), 163, 74, 118, 20);
    efEmailaddress = place(new QLineEdit, gbName, QStringLiteral("efEmailaddress"), 163, 100, 160, 20);
    efGSM = place(new QLineEdit, gbName, QStringLiteral("efGSM"), 163, 126, 118, 20);
    efGSM->setToolTip(gApp::gAppLocalizeGet(QStringLiteral("@@0304")));
    cbInMenubar = place(new QCheckBox, gbName, QStringLiteral("cbInMenubar"), 161, 153, 20, 20);
    cvQLS = icon(gbName, QStringLiteral("cvQLS"), QStringLiteral("tbiconserver.png"), 142, 76, 16);
    cvMail = icon(gbName, QStringLiteral("cvMail"), QStringLiteral("tbiconmail.png"), 142, 103, 16);
    cvSMS = icon(gbName, QStringLiteral("cvSMS"), QStringLiteral("tbiconsms.png"), 142, 128, 16);
    struct Label
    {
        int index;
        QWidget *box;
        int left, top, width;
        const char *text;
        bool right;
    };
    // The first number picks the slot in m_st and the object name, so the order of the rows is
    // free. {3, ..., "Cellphone"} becomes m_st[3], named "st3".
    const Label labels[] = {{0, gbName, 21, 48, 134, "Name", true},
                            {2, gbName, 21, 100, 116, "Emailaddress", true},
                            {3, gbName, 21, 126, 116, "Cellphone", true},
                            {1, gbName, 21, 74, 116, "Username", true},
                            {4, gbName, 21, 153, 134, "Visible in menu", true}};
    for (const Label &l : labels) {
        m_st[l.index] = place(new QLabel(gApp::gAppLocalizeGet(l.text)), l.box,
                              QStringLiteral("st%1").arg(l.index), l.left, l.top, l.width, 20);
        m_st[l.index]->setAlignment((l.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // The mark beside the address field; Init decides whether it is visible.
    ciStop = icon(gbName, QStringLiteral("ciStop"), QStringLiteral("iconinvaliddataleft.png"), 328, 101, 18);
    // A buddy ties the label to its field for mnemonics and screen readers, which matters most for
    // cbInMenubar, as it has no text of its own.
    m_st[0]->setBuddy(efName);
    m_st[1]->setBuddy(efUser);
    m_st[2]->setBuddy(efEmailaddress);
    m_st[3]->setBuddy(efGSM);
    m_st[4]->setBuddy(cbInMenubar);

    gbGroup = place(new QGroupBox(gApp::gAppLocalizeGet("Group")), this, QStringLiteral("gbGroup"), 12, 220,
                    345, 193);
    // Capturing this is sound because the list is a descendant of the dialog and is destroyed with
    // it.
    lbListGroupsYes = place(new GroupTargetList([this](const QMimeData *mime) {
                                gApp::gAppGuard(QStringLiteral("wContactMod/E/lbListGroupsYes_DropObject"),
                                                [&] { lbListGroupsYes_DropObject(mime); });
                            }),
                            gbGroup, QStringLiteral("lbListGroupsYes"), 28, 250, 150, 126);
    setUpGroupList(lbListGroupsYes, gApp::gAppLocalizeGet("Classified"));
    lbListGroupsNo =
        place(new GroupSourceList, gbGroup, QStringLiteral("lbListGroupsNo"), 190, 250, 150, 126);
    setUpGroupList(lbListGroupsNo, gApp::gAppLocalizeGet("Available"));
    // Dragging copies: a list widget offers the copy action by default, so a name stays available
    // after it has been dropped on the other list.
    lbListGroupsNo->setDragEnabled(true);
    lbListGroupsNo->setDragDropMode(QAbstractItemView::DragOnly);
    bbRemoveGroup = place(new QPushButton(QStringLiteral("-")), gbGroup, QStringLiteral("bbRemoveGroup"), 156,
                          380, 22, 22);
    gWindow::setPixelSize(bbRemoveGroup, 14, true);
    // A click leaves the focus where it was, for instance on the list whose row is being removed.
    bbRemoveGroup->setFocusPolicy(Qt::NoFocus);

    gbSecurity = place(new QGroupBox(gApp::gAppLocalizeGet("Security")), this, QStringLiteral("gbSecurity"),
                       369, 14, 281, 192);
    cbBlack = place(new QCheckBox(gApp::gAppLocalizeGet("Blacklist")), gbSecurity, QStringLiteral("cbBlack"),
                    386, 46, 215, 20);
    // The key is a secret: shown masked, never in clear.
    efKey = place(new QLineEdit, gbSecurity, QStringLiteral("efKey"), 386, 103, 252, 22);
    efKey->setEchoMode(QLineEdit::Password);
    m_st[6] = place(new QLabel(gApp::gAppLocalizeGet("Encryption Key")), gbSecurity, QStringLiteral("st6"),
                    406, 81, 99, 20);
    m_st[6]->setBuddy(efKey);
    cvEncryptedSign = icon(gbSecurity, QStringLiteral("cvEncryptedSign"),
                           QStringLiteral("encryptedsmall.png"), 386, 83, 16);

    gbPreferences = place(new QGroupBox(gApp::gAppLocalizeGet("Preferences")), this,
                          QStringLiteral("gbPreferences"), 369, 220, 281, 193);
    cbAcceptCategory = place(new QCheckBox(gApp::gAppLocalizeGet("Accept from sender")), gbPreferences,
                             QStringLiteral("cbAcceptCategory"), 403, 272, 235, 20);
    pmCategory = place(new QComboBox, gbPreferences, QStringLiteral("pmCategory"), 403, 296, 118, 20);
    bbApplyCategory = place(new QPushButton(gApp::gAppLocalizeGet("Apply")), gbPreferences,
                            QStringLiteral("bbApplyCategory"), 532, 294, 101, 20);
    cbAcceptTheme = place(new QCheckBox(gApp::gAppLocalizeGet("Accept from sender")), gbPreferences,
                          QStringLiteral("cbAcceptTheme"), 403, 354, 230, 20);
    pmTheme = place(new QComboBox, gbPreferences, QStringLiteral("pmTheme"), 403, 378, 118, 20);
    bbApplyTheme = place(new QPushButton(gApp::gAppLocalizeGet("Apply")), gbPreferences,
                         QStringLiteral("bbApplyTheme"), 532, 376, 101, 20);
    m_st[8] = place(new QLabel(gApp::gAppLocalizeGet("Category")), gbPreferences, QStringLiteral("st8"), 386,
                    249, 90, 20);
    m_st[9] = place(new QLabel(gApp::gAppLocalizeGet("Theme")), gbPreferences, QStringLiteral("st9"), 386,
                    333, 128, 20);
    // Neither Apply button takes the focus, so clicking one does not trigger a field's focus-out
    // handling, and both are left out of the tab order below.
    for (QPushButton *button : {bbApplyCategory, bbApplyTheme})
        button->setFocusPolicy(Qt::NoFocus);

    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel")), this, QStringLiteral("pbCancel"), 438,
                     440, 100, 20);
    pbSave = place(new QPushButton(gApp::gAppLocalizeGet("Save")), this, QStringLiteral("pbSave"), 550, 440,
                   100, 20);
    pbSave->setDefault(true);
    pbSave->setAutoDefault(true);
    // Keeps Save as the default button even while Cancel has the focus.
    pbCancel->setAutoDefault(false);

    for (QWidget *control : std::initializer_list<QWidget *>{
             efName, efUser, efEmailaddress, efGSM, cbInMenubar, cbBlack, efKey, cbAcceptCategory, pmCategory,
             bbApplyCategory, cbAcceptTheme, pmTheme, bbApplyTheme})
        gWindow::setPixelSize(control, 11, false);
    // Slots 5 and 7 get no label, hence the null test.
    for (QLabel *label : m_st) {
        if (label)
            gWindow::setPixelSize(label, 11, false);
    }
    // Focus order: the fields of each box, box by box, then Cancel and Save.
    const QList<QWidget *> order = {efName,      efUser,           efEmailaddress, efGSM,
                                    cbInMenubar, lbListGroupsYes,  lbListGroupsNo, cbBlack,
                                    efKey,       cbAcceptCategory, pmCategory,     cbAcceptTheme,
                                    pmTheme,     pbCancel,         pbSave};
    // Each call places one widget directly after its predecessor, so the pairs have to be set from
    // front to back to form a single chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void wContactMod::wireControls()
{
    // The first three offer their text as a name when they lose the focus; efKey is trimmed then
    // and has its keys screened as well. efName needs no filter, as it is the one being filled.
    for (QWidget *field : std::initializer_list<QWidget *>{efUser, efEmailaddress, efGSM, efKey})
        field->installEventFilter(this);
    connect(bbRemoveGroup, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/bbRemoveGroup_Action"),
                        [this] { bbRemoveGroup_Action(); });
    });
    // clicked reports the user's clicks but not setChecked(). Init can therefore set the box
    // without cbAcceptCategory_Action replacing the menu entry it selects; the theme box below
    // relies on the same.
    connect(cbAcceptCategory, &QCheckBox::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/cbAcceptCategory_Action"),
                        [this] { cbAcceptCategory_Action(); });
    });
    connect(bbApplyCategory, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/bbApplyCategory_Action"),
                        [this] { bbApplyCategory_Action(); });
    });
    connect(cbAcceptTheme, &QCheckBox::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/cbAcceptTheme_Action"),
                        [this] { cbAcceptTheme_Action(); });
    });
    connect(bbApplyTheme, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/bbApplyTheme_Action"),
                        [this] { bbApplyTheme_Action(); });
    });
    connect(pbCancel, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/pbCancel_Action"), [this] { pbCancel_Action(); });
    });
    connect(pbSave, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/pbSave_Action"), [this] { pbSave_Action(); });
    });
    gContactsDialogs::installMenuBar(this);
}

void wContactMod::Event_Open()
{
    gWindow::gWinInfoAppend(QStringLiteral("wContactMod"));
    // The menus must be filled before Init runs, since doPopup can select nothing but entries that
    // are already there.
    doLoadListGroupsNo();
    doLoadCategories();
    doLoadThemes();
}

void wContactMod::showOn(QWidget *opener)
{
    gContactsDialogs::showSheet(this, opener);
}

void wContactMod::setConnectedTo(cContactsOptionsHost *host)
{
    // At most one host is connected: each overload clears the other's pointer, and pbSave_Action
    // picks its route by the one that is set. A null host clears the window too, and Save then
    // closes without storing anything.
    m_sendHost = nullptr;
    m_optionsHost = host;
    m_hostWindow = host ? host->hostWindow() : nullptr;
}

void wContactMod::setConnectedTo(cContactsSendHost *host)
{
    m_optionsHost = nullptr;
    m_sendHost = host;
    m_hostWindow = host ? host->hostWindow() : nullptr;
}

QLabel *wContactMod::st(int index) const
{
    // Valid indexes are 0 to 9; others give null, so callers must test the result.
    return index >= 0 && index < 10 ? m_st[index] : nullptr;
}

void wContactMod::doPopup(QComboBox *menu, const QString &name)
{
    // Clearing first means that an unknown name leaves nothing selected instead of the previous
    // entry. The first match wins, ignoring case.
    menu->setCurrentIndex(-1);
    for (int i = 0; i < menu->count(); ++i) {
        // Qt marks a separator through this role. Its text is empty, so without the test an empty
        // name, which Init passes to clear a menu, would select the separator.
        if (menu->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"))
            continue;
        if (menu->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            menu->setCurrentIndex(i);
            return;
        }
    }
}

void wContactMod::doPopupTheme(const QString &name)
{
    doPopup(pmTheme, name);
}

void wContactMod::doPopupCategory(const QString &name)
{
    doPopup(pmCategory, name);
}

void wContactMod::doLoadListGroupsNo()
{
    lbListGroupsNo->setEnabled(false);
    lbListGroupsNo->clear();
    // The groups are loaded before UserGroups() is read. The list is disabled for the duration, so
    // no drag can start from a half-filled list.
    gStoreAlert(gContacts::UserGroupsLoad());
    lbListGroupsNo->addItems(gContacts::UserGroups());
    sortList(lbListGroupsNo);
    lbListGroupsNo->setEnabled(true);
}

void wContactMod::doLoadCategories()
{
    pmCategory->clear();
    const QString localisedDefault = gApp::gAppLocalizeGet(QStringLiteral("Default"));
    // The localised Default comes first, then a separator at index 1, then the categories from
    // index 2 on. Anything that walks the menu by index must allow for those two rows.
    pmCategory->addItem(localisedDefault);
    pmCategory->insertSeparator(1);
    pmCategory->addItems(CategoriesGlobals::CategoriesName());
    // A combo box selects its first entry when it is added to an empty menu; this undoes that, so
    // Default is not chosen unasked.
    pmCategory->setCurrentIndex(-1);
}

void wContactMod::doLoadThemes()
{
    pmTheme->clear();
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    // Made before the names are read, so that a newly created default theme counts among them.
    if (themes)
        gStoreAlert(themes->CreateDefaultTheme());
    const QString localisedDefault = gApp::gAppLocalizeGet(QStringLiteral("Default"));
    pmTheme->addItem(localisedDefault);
    pmTheme->insertSeparator(1);
    // Names arrive joined by character 4; with no theme store the list is empty and the menu holds
    // Default and the separator alone.
    const QStringList names =
        (themes ? themes->GetThemeNames() : QString()).split(QChar(4), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        // Default is already at the top, so a theme of that name is not listed twice. If the
        // localised word is "Default", the names "default" and "Blue" add just Blue.
        if (name.compare(localisedDefault, Qt::CaseInsensitive) != 0)
            pmTheme->addItem(name);
    }
    pmTheme->setCurrentIndex(-1);
}

void wContactMod::Init()
{
    // A send host has no rows to edit, so without an options host the contact is new whatever
    // selectedRow says. The dialog may show an earlier contact, so this branch resets what it
    // held, including the values that have no control.
    if (selectedRow == -1 || !m_optionsHost) {
        for (QLineEdit *field : {efName, efUser, efEmailaddress, efGSM, efKey})
            field->clear();
        cbBlack->setChecked(false);
        efType = 0;
        m_learnt.clear();
        m_learntUser.clear();
        doPopupTheme(QString());
        cbInMenubar->setChecked(false);
        doPopupCategory(QString());
        // Each accept box follows the general default; when it is off, the preferred entry is
        // selected in the menu, or none if the preference names no entry.
        cbAcceptCategory->setChecked(gContacts::ContactsGetDefaultCategoryAccept());
        if (!cbAcceptCategory->isChecked())
            doPopupCategory(gPreferences::gPref().DefaultCategory);
        cbAcceptTheme->setChecked(gContacts::ContactsGetDefaultThemeAccept());
        if (!cbAcceptTheme->isChecked())
            doPopupTheme(gPreferences::gPref().DefaultTheme);
        lbListGroupsYes->clear();
        efUser->setEnabled(true);
    } else {
        // A copy, so editing does not touch the host's row until Save writes it back.
        const gContacts::Contact row = m_optionsHost->contactRow(selectedRow);
        efName->setText(row.Name);
        efUser->setText(row.User);
        efEmailaddress->setText(row.Emailaddress);
        cbBlack->setChecked(row.Black);
        efGSM->setText(row.GSM);
        efKey->setText(row.Key);
        doPopupTheme(row.Theme);
        lbListGroupsYes->clear();
        // Splitting an empty string still yields one empty part, so a contact without groups would
        // get a blank row but for the test below. "Friends,,Work" gives two rows.
        const QStringList groups = row.Group.split(QLatin1Char(','));
        for (const QString &group : groups) {
            if (!group.isEmpty())
                lbListGroupsYes->addItem(group);
        }
        cbInMenubar->setChecked(row.InMenuBar);
        // Type and Learnt have no control here. They are kept aside because Save replaces the
        // whole row and would otherwise lose them; m_learntUser remembers the user id that Learnt
        // belongs to.
        efType = row.Type;
        m_learnt = row.Learnt;
        m_learntUser = row.User;
        cbAcceptCategory->setChecked(row.AcceptCategory);
        cbAcceptTheme->setChecked(row.AcceptTheme);
        doPopupCategory(row.Category);
    }
    // The address is optional: only one that is given and not valid gets the mark.
    const QString address = efEmailaddress->text();
    ciStop->setVisible(!address.isEmpty() && !gInternet::gNetworkValidateEmailAddress(address));
    update();
}

bool wContactMod::eventFilter(QObject *watched, QEvent *event)
{
    // Focus loss is watched but not consumed: the event goes on to the base class at the end, and
    // the field still gets it.
    if (event->type() == QEvent::FocusOut) {
        gApp::gAppGuard(QStringLiteral("wContactMod/E/LostFocus"), [&] {
            if (watched == efUser)
                efUser_LostFocus();
            else if (watched == efEmailaddress)
                efEmailaddress_LostFocus();
            else if (watched == efGSM)
                efGSM_LostFocus();
            else if (watched == efKey)
                efKey_LostFocus();
        });
    } else if (watched == efKey &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // A shortcut override is a key event as well, so the cast holds for both types. Qt sends
        // it before the key press; accepting it keeps a refused key from firing a shortcut, and
        // the key press that follows is then swallowed too, before it reaches the field.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (efKey_KeyDown(key)) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void wContactMod::efUser_LostFocus()
{
    // Fills a blank name and leaves one already given alone. The e-mail and phone handlers do the
    // same, so the first filled field that is left supplies the name: with the user id blank, a
    // phone number typed next becomes the name.
    if (efName->text().isEmpty())
        efName->setText(efUser->text());
}

void wContactMod::efEmailaddress_LostFocus()
{
    if (efName->text().isEmpty())
        efName->setText(efEmailaddress->text());
}

void wContactMod::efGSM_LostFocus()
{
    if (efName->text().isEmpty())
        efName->setText(efGSM->text());
}

void wContactMod::efKey_LostFocus()
{
    // Spaces picked up when pasting are removed at both ends; those inside the key stay.
    efKey->setText(efKey->text().trimmed());
}

bool wContactMod::efKey_KeyDown(const QKeyEvent *event)
{
    // True means the key is refused, and eventFilter then stops it. Letters are judged in upper
    // case, as keyCode returns them.
    return gServer::iServerNotAllowedInEncryptKey(keyCode(event));
}

void wContactMod::lbListGroupsYes_DropObject(const QMimeData *mime)
{
    // Checked again although the list tests the format during the drag, as the drop itself is
    // passed on without a test.
    if (!mime || !mime->hasFormat(groupMimeType()))
        return;
    const QString name = QString::fromUtf8(mime->data(groupMimeType()));
    // Names are compared without regard to case: dropping "work" on a list that holds "Work"
    // changes nothing.
    for (int i = 0; i < lbListGroupsYes->count(); ++i) {
        if (lbListGroupsYes->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    lbListGroupsYes->addItem(name);
    sortList(lbListGroupsYes);
}

void wContactMod::bbRemoveGroup_Action()
{
    const int row = lbListGroupsYes->currentRow();
    // A list can have a current row that is not selected, for example after it gains the focus by
    // keyboard, and that row must not be removed. takeItem hands over ownership, so the item has
    // to be deleted here.
    if (row >= 0 && lbListGroupsYes->item(row)->isSelected())
        delete lbListGroupsYes->takeItem(row);
}

void wContactMod::cbAcceptCategory_Action()
{
    const bool accept = cbAcceptCategory->isChecked();
    pmCategory->setEnabled(!accept);
    bbApplyCategory->setEnabled(!accept);
    // Clearing the menu makes Save store an empty category. Unticking the box selects the
    // preferred default, not the entry that was chosen before.
    if (accept)
        pmCategory->setCurrentIndex(-1);
    else
        doPopupCategory(gPreferences::gPref().DefaultCategory);
}

void wContactMod::cbAcceptTheme_Action()
{
    // The same switch for the theme: ticked, the menu and its Apply button are disabled and the
    // entry is cleared; unticked, both come back with the preferred theme.
    const bool accept = cbAcceptTheme->isChecked();
    pmTheme->setEnabled(!accept);
    bbApplyTheme->setEnabled(!accept);
    if (accept)
        pmTheme->setCurrentIndex(-1);
    else
        doPopupTheme(gPreferences::gPref().DefaultTheme);
}

void wContactMod::bbApplyCategory_Action()
{
    // Acts at once, without waiting for Save, and uses the user id as it stands in the field,
    // which may differ from the stored row. Nothing happens while no category is selected.
    if (!pmCategory->currentText().isEmpty())
        zOrovGlobals::zOrovContactCategory(efUser->text(), pmCategory->currentText());
}

void wContactMod::bbApplyTheme_Action()
{
    // Works as bbApplyCategory_Action does, with the theme.
    if (!pmTheme->currentText().isEmpty())
        zOrovGlobals::zOrovContactTheme(efUser->text(), pmTheme->currentText());
}

void wContactMod::pbCancel_Action()
{
    reject();
}

void wContactMod::pbSave_Action()
{
    // Starts from a blank contact, so a value that is not copied in below gets its default, even
    // when an existing row is being changed.
    gContacts::Contact contact;
    contact.User = efUser->text();
    contact.Black = cbBlack->isChecked();
    contact.Name = efName->text();
    contact.Emailaddress = efEmailaddress->text();
    contact.GSM = efGSM->text();
    // Trimmed again because efKey_LostFocus has not run if the field still has the focus when Save
    // is triggered.
    contact.Key = efKey->text().trimmed();
    // With no entry selected, as after ticking the accept box, the theme is stored empty; the
    // category below is treated alike.
    contact.Theme = pmTheme->currentIndex() < 0 ? QString() : pmTheme->currentText();
    // The reverse of the split in Init: rows Friends and Work become "Friends,Work", and an empty
    // list gives an empty string.
    contact.Group = listTexts(lbListGroupsYes).join(QLatin1Char(','));
    contact.InMenuBar = cbInMenubar->isChecked();
    contact.AcceptCategory = cbAcceptCategory->isChecked();
    contact.AcceptTheme = cbAcceptTheme->isChecked();
    contact.Category = pmCategory->currentIndex() < 0 ? QString() : pmCategory->currentText();

    // The send route creates a contact of the server type and leaves Learnt unset. The host is
    // told last, once the contact has been added and the save attempted, and gets the user id to
    // identify it.
    if (m_sendHost && m_hostWindow) {
        contact.Type = gContacts::kTypeServer;
        gContacts::ContactsAdd(contact);
        // Saved at once, so the contact and its key survive the next load.
        gStoreAlert(gContacts::ContactsSave());
        m_sendHost->doUpdateAfterNewContact(contact.User);
    } else if (m_optionsHost && m_hostWindow) {
        // 0 for a new entry, otherwise the type the row had when Init read it.
        contact.Type = efType;
        // A user id typed anew is the user's, no longer the name it was learnt as.
        if (contact.User == m_learntUser)
            contact.Learnt = m_learnt;
        // The row is appended at this point and not when the dialog opens, so cancelling leaves no
        // blank row behind. The calls below need the new index.
        if (selectedRow == -1)
            selectedRow = m_optionsHost->contactRowAppend();
        m_optionsHost->contactRowSet(selectedRow, contact);
        // The second argument lies five rows above the first but not below 0: row 12 gives 7, row
        // 3 gives 0.
        m_optionsHost->contactRowSelect(selectedRow, std::max(0, selectedRow - 5));
        // Must follow contactRowSet, or the list would be saved without the change.
        m_optionsHost->doContactsSave();
        m_hostWindow->update();
    }
    // Closes the dialog on every route, also when no host is connected; with WA_DeleteOnClose set
    // this deletes it, so members must not be used after the handler returns.
    accept();
}
