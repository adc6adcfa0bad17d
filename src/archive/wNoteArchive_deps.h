/*
 * Declares free functions and two small structs that hand out ordinary QToolButton, QLabel and
 * QLineEdit pointers. Most Qt classes are only forward-declared, which keeps including it cheap.
 * The make functions create a control under the given parent, the connect functions attach
 * handlers, and the set and update functions change it afterwards.
 */
#pragma once

#include <functional>

#include <QImage>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QObject;
class QPainter;
class QStyleOptionViewItem;
class QToolButton;
class QWidget;

// What the archive window takes from the preferences, the shared controls, the note manager and
// the music player sync, in one place.

// The three archive settings of the preferences record.
struct ArchivePrefs
{
    QString type() const;
    void setType(const QString &value);
    QString font() const;
    void setFont(const QString &value);
    int fontSize() const;
    void setFontSize(int value);
};
// The struct has no data members, so a new one for each call costs nothing and they all work on
// the same record.
inline ArchivePrefs archivePrefs()
{
    return {};
}

QString archiveScreenFont();
QImage archivePicture(const QString &name);
QString archiveDate2Local(const QString &sqlDateTime, int code);
void archivePaintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index);
int archiveMusicPlayers();
void archiveCreateDesktopNote(const QString &text, const QString &category);
void archiveSaveToMusicPlayer(QWidget *parent, const QString &text);
// Registration, Window menu and remembered frame.
void archiveWindowOpened(QWidget *window);
// Call it while the window still has its frame, since the frame is stored here.
void archiveWindowClosed(QWidget *window);

QToolButton *makePictureButton(QWidget *parent, int type, bool hasMenu = false);
void setPictureButtonEnabled(QToolButton *button, bool enabled);
void connectPictureButton(QToolButton *button, QObject *context, std::function<void()> pressed);
void connectMenuButton(QToolButton *button, QObject *context, std::function<void(QAction *)> chosen);
void setButtonMenu(QToolButton *button, QMenu *menu);
// Null when no menu has been set.
QMenu *buttonMenu(QToolButton *button);

QLabel *makeItemsLabel(QWidget *parent, QListView *list);
void updateItemsLabel(QLabel *label, int count);

// connectSearchField copies these into its connections, so the caller need not keep the struct.
// cancel, accepted and changed are called without a test and must be set; keyDown may be empty.
struct SearchHandlers
{
    std::function<void()> cancel;
    std::function<void()> accepted;
    std::function<void()> changed;
    // Gets the key's text, which is empty for keys that produce none; returning true keeps the key
    // from the field.
    std::function<bool(const QString &)> keyDown;
};
QLineEdit *makeSearchField(QWidget *parent);
void connectSearchField(QLineEdit *field, QObject *context, SearchHandlers handlers);
void setSearchFieldUp(QLineEdit *field, QMenu *menu, const QString &placeholder);
void setSearchFieldText(QLineEdit *field, const QString &text);
QString searchFieldText(QLineEdit *field);
void setSearchFieldPlaceholder(QLineEdit *field, const QString &text);
