// The sheet that asks before a note is deleted.
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class cNote;
class wNote;

// The sheet that asks before a note is deleted: Cancel keeps it, Delete removes it, Archive keeps
// a copy in the archive and removes it. It holds the note record itself, so a note window that
// goes meanwhile leaves the answer still meaningful.
class wNoteConfirm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteConfirm)

public:
    explicit wNoteConfirm(wNote *parentNote);

    QPointer<wNote> parentNote;

    QPushButton *pbDELETE = nullptr;
    QLabel *stQuestion = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbARCHIVE = nullptr;
    QLabel *stExplain = nullptr;
    QWidget *ciCaution = nullptr;
    QWidget *cvCol = nullptr;

    void pbDELETE_Action();
    void pbCancel_Action();
    void pbARCHIVE_Action();

private:
    void wireControls();

    std::shared_ptr<cNote> m_note;
};
