#pragma once

#include <QMetaType>
#include <QString>

// One recipient of the send window: a row of its recipient list, or the recipient typed into the
// search field. A plain value of nine fields; every text field is cleaned when the record is made,
// so no field can carry a separator or a line break into the text form or a later frame.
class cAddressee
{
public:
    cAddressee() = default;
    cAddressee(const QString &name, const QString &user, const QString &typeOfConnection,
               const QString &descriptionOfGroup, const QString &descriptionOfGroupRow2, bool hasEncryption,
               bool myself, const QString &ipNumber = QString(), int ipPort = 0);

    // Reads a text of nine fields joined by the character with code 2: a missing field is empty, a
    // flag is set when its field is "Y" in any letter case, the port is the field's leading number.
    static cAddressee fromInfo(const QString &info);

    const QString &Name() const { return m_name; }
    const QString &User() const { return m_user; }
    const QString &TypeOfConnection() const { return m_type; }
    const QString &DescriptionOfGroup() const { return m_description; }
    const QString &DescriptionOfGroupRow2() const { return m_description2; }
    bool HasEncryption() const { return m_hasEncryption; }
    bool Myself() const { return m_myself; }
    const QString &IPNumber() const { return m_ipNumber; }
    int IPPort() const { return m_ipPort; }

    // The nine fields joined by the character with code 2 (the port empty when 0).
    QString Info() const;

    // Removes what may not stand inside one field: every control character but tab (the frame and
    // record separators 2, 3 and 4, line breaks, and what XML cannot hold).
    static QString clean(const QString &text);

    bool operator==(const cAddressee &) const = default;

private:
    QString m_name;
    QString m_user;
    QString m_type;
    QString m_description;
    QString m_description2;
    bool m_hasEncryption = false;
    bool m_myself = false;
    QString m_ipNumber;
    int m_ipPort = 0;
};

Q_DECLARE_METATYPE(cAddressee)
