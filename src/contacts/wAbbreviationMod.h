#pragma once

#include "common/SingleWindow.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class cContactsOptionsHost;

// Adds one abbreviation or changes one in the options window's abbreviations list; OK has the
// options window save the list. A sheet on the options window; one at a time.
class wAbbreviationMod final : public QDialog, public SingleWindow<wAbbreviationMod>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wAbbreviationMod)

public:
    static wAbbreviationMod *instance();
    void showOn(QWidget *opener);

    // The row of the options window's list that OK writes; -1 for a new entry.
    int selectedRow = 0;
    void setConnectedTo(cContactsOptionsHost *host);
    void Init();

    void pbOK_Action();
    void pbCancel_Action();

    QLabel *st(int index) const;

    QLineEdit *efDesc = nullptr;
    QPlainTextEdit *efAbbr = nullptr;
    QPushButton *pbOK = nullptr;
    QPushButton *pbCancel = nullptr;

private:
    explicit wAbbreviationMod(QWidget *parent = nullptr);
    ~wAbbreviationMod() override;
    void CreateControls();
    void wireControls();

    QLabel *m_st[2] = {};
    cContactsOptionsHost *m_host = nullptr;
    QPointer<QWidget> m_hostWindow;
};
