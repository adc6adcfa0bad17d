#pragma once

#include <QDialog>
#include <QPointer>
#include <QShortcut>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// What the options window's own editor sheets share: registered in the open-window registry under
// their class name while they exist, Close Window (Ctrl+W) and Escape close without writing, and a
// sheet is released once it has closed (each opening builds a fresh one).
class cOptionsSheet : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cOptionsSheet)

public:
    // Closes the sheet without writing anything; the command is handled.
    bool _miCloseWindow_Action();

    // Appends an empty row to a list of the options window and returns it (OK on a new entry).
    static QTreeWidgetItem *appendRow(QTreeWidget *list, int rowHeight);

protected:
    cOptionsSheet(const QString &name, const QSize &size);
    ~cOptionsSheet() override;

    // Puts the shared menu bar over the sheet's controls, its Close Window bound to the sheet;
    // called once the controls are made.
    void installMenuBar();

    // The sheet's own closing steps; runs once, whichever way the sheet closes.
    virtual void sheetClosing() {}

    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Event_Close();

    QString m_name;
    bool m_closed = false;
    QPointer<QShortcut> m_closeWindow;
};
