#pragma once

#include "common/SingleWindow.h"
#include "options/cOptionsSheet.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The category editor: a sheet over the options window that adds one category or changes the
// category of one row of its Categories list. OK writes the row back, has the window save the
// list and places the notes again.
class wCategoryMod final : public cOptionsSheet, public SingleWindow<wCategoryMod>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wCategoryMod)

public:
    static wCategoryMod *instance();
    static wCategoryMod *accessor() { return instance(); }

    // The row of the options window's category list; -1 for a new category.
    int selectedRow = 0;

    void Init();
    void doLayerPopup(const QString &name);
    void pbOK_Action();
    void pbCancel_Action();

    QLabel *st(int index) const;

    QPushButton *pbOK = nullptr;
    QPushButton *pbCancel = nullptr;
    QLineEdit *efDesc = nullptr;
    QComboBox *pmLayer = nullptr;
    QCheckBox *cbSync = nullptr;

private:
    wCategoryMod();
    ~wCategoryMod() override;
    void CreateControls();
    void wireControls();
    void Event_Open();

    QLabel *m_st[2] = {};
};
