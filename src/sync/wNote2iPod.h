#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The sheet that saves one note's text as a file in the notes folder of a connected iPod.
class wNote2iPod final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNote2iPod)
    Q_PROPERTY(QObject *parentNote READ parentNoteObject WRITE setParentNoteObject)
    Q_PROPERTY(QString notetext MEMBER notetext)

public:
    explicit wNote2iPod(QWidget *parent = nullptr);

    // Offers the sheet to the windows that open it (start-up; the note window's hook is filled on top).
    static void wNote2iPodInit();
    // Offers the sheet to the archive window.
    static void wNote2iPodConnectPoints();

    QPointer<QObject> parentNote; // the note window that opened the sheet, or none
    QString notetext;
    int VolumeRefNum = 0;
    bool initok = false;

    QLineEdit *efFilename = nullptr;
    std::array<QLabel *, 2> st{};
    QPushButton *pbSave = nullptr;
    QPushButton *pbCancel = nullptr;
    QComboBox *pmVolumes = nullptr;
    QWidget *cvCol = nullptr;

    void efFilename_LostFocus();
    void efFilename_TextChange();
    void pmVolumes_Change();
    void pbSave_Action();
    void pbCancel_Action();

    // A typed name with ":", "/", "\" and "." each replaced by a blank.
    static QString cleanName(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *parentNoteObject() const { return parentNote; }
    void setParentNoteObject(QObject *note) { parentNote = note; }
    void Event_Open();
    void wireControls();

    QString m_volumeRoot; // the chosen player's root folder
};
