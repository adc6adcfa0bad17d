#pragma once

#include "common/SingleWindow.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The new-sender defaults: whether notes from a sender who is not yet a contact keep the sender's
// category and theme, or get a fixed one. A sheet on the options window; one at a time. The
// choices stay in the dialog until Save.
class wContactDefaults final : public QDialog, public SingleWindow<wContactDefaults>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wContactDefaults)

public:
    static wContactDefaults *instance();
    void showOn(QWidget *opener);

    void doLoadThemes();
    void doLoadCategories();

    void rbCategorieAccept_Action();
    void rbCategorieDefault_Action();
    void rbThemeAccept_Action();
    void rbThemeDefault_Action();
    void pbCancel_Action();
    void pbSave_Action();

    QPushButton *pbCancel = nullptr;
    QPushButton *pbSave = nullptr;
    QGroupBox *gbCategorie = nullptr;
    QRadioButton *rbCategorieAccept = nullptr;
    QRadioButton *rbCategorieDefault = nullptr;
    QComboBox *pmCategory = nullptr;
    QGroupBox *gbTheme = nullptr;
    QRadioButton *rbThemeAccept = nullptr;
    QRadioButton *rbThemeDefault = nullptr;
    QComboBox *pmTheme = nullptr;

private:
    explicit wContactDefaults(QWidget *parent = nullptr);
    ~wContactDefaults() override;
    void CreateControls();
    void wireControls();
    void Event_Open();
};
