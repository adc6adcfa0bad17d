#pragma once

#include <QDialog>

class QPushButton;

// The risk agreement sheet of the phone sync window: "I agree" takes it away, "Cancel" (and
// Escape) closes the phone sync window too.
class wiPhoneBeta final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wiPhoneBeta)

public:
    explicit wiPhoneBeta(QWidget *parent);

    QPushButton *pbAgree = nullptr;
    QPushButton *pbCancel = nullptr;

    void pbAgree_Action();
    void pbCancel_Action();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
