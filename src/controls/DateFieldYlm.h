#pragma once

#include "controls/cPartField.h"

#include <array>

#include <QDate>
#include <QDateTime>

// A date shown in the user's short-date order (the year always with four digits), changed part by
// part: a click or Tab and the arrows select the day, month or year, digits replace the selected
// part, up and down step it. The time of day of the value is kept as set.
class DateFieldYlm final : public cPartField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateFieldYlm)

public:
    enum Part
    {
        None = 0,
        Year = 1,
        Month = 2,
        Day = 3
    };

    // The parts of a short-date format and how they are shown.
    struct Format
    {
        std::array<int, 3> order = {Month, Day, Year};
        QString separator = QStringLiteral("/");
        bool leadingZeroDay = false;
        bool leadingZeroMonth = false;
        bool operator==(const Format &) const = default;
    };
    // Reads a QLocale date format: exactly three parts with equal separators, else the fixed
    // month/day/year form with "/".
    static Format readFormat(const QString &localeFormat);

    explicit DateFieldYlm(QWidget *parent = nullptr);

    QDateTime GetCurrentDate() const { return CurrentDate; }
    // An invalid date stands for now.
    void SetCurrentDate(const QDateTime &date);
    void Up();
    void Down();
    static int DaysInMonth(const QDate &date);

    int selectedPart() const { return iLastFrameType; }

signals:
    void DateChanged();

protected:
    void rebuild(int part) override { UpdateDateDisplay(part); }
    int partAt(int position) const override;
    int partStart(int part) const override;
    int partLength(int part) const override;
    int firstPart() const override { return -1; }
    bool keyDown(int code, const QString &text) override;
    void setSelectedPart(int part) override { iLastFrameType = part; }

private:
    void UpdateDateDisplay(int part);
    void setDate(int year, int month, int day);
    void digitEntry(int digit);
    int positionOf(int part) const;

    QDateTime CurrentDate;
    int iPositionYearStart = 0;
    int iPositionYearLength = 0;
    int iPositionDayStart = 0;
    int iPositionDayLength = 0;
    int iPositionMonthStart = 0;
    int iPositionMonthLength = 0;
    int iLastFrameType = None;
    Format m_format;
};
