#pragma once

#include <QValidator>

// Keeps characters out of a text field whatever way they enter (typed, pasted, set): the frame
// and field separators of the server protocol (codes 2, 3 and 4) always, and in key fields also
// the control codes 1-7, 10-27 and 127. The text is cleaned, never refused.
class cFieldFilter final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cFieldFilter)

public:
    enum Mode
    {
        Frame,
        Key
    };
    cFieldFilter(Mode mode, QObject *parent);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    // The text without what the mode keeps out.
    static QString clean(const QString &text, Mode mode);
    // Puts a filter of the mode on the field.
    static void install(class QLineEdit *field, Mode mode = Frame);

private:
    Mode m_mode;
};
