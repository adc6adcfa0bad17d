#pragma once

#include "controls/cPartField.h"

#include <QDateTime>

// A time of day shown in the user's time form (12- or 24-hour, separator, leading zeros, markers),
// changed part by part like the date field: hour, minute and, in the 12-hour form, the marker.
// The date and the seconds of the value are carried along and not shown.
class TimeFieldYlm final : public cPartField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeFieldYlm)

public:
    enum Part
    {
        None = 0,
        Hour = 1,
        Minute = 2,
        Marker = 3
    };

    struct Format
    {
        QString am = QStringLiteral("AM");
        QString pm = QStringLiteral("PM");
        QString separator = QStringLiteral(":");
        bool is24Hour = false;
        bool leadingZeroHour = false;
        bool leadingZeroMinute = true;
        bool operator==(const Format &) const = default;
    };
    // Reads a QLocale time format with the locale's morning and evening texts; without an hour and
    // a minute the fixed 12-hour form with "AM", "PM" and ":".
    static Format readFormat(const QString &localeFormat, const QString &amText, const QString &pmText);

    explicit TimeFieldYlm(QWidget *parent = nullptr);

    QDateTime GetCurrentTime() const { return CurrentTime; }
    // An invalid date-time stands for now.
    void SetCurrentTime(const QDateTime &time);
    // Today at the given hour, minute and second.
    void SetCurrentTime(int hour, int minute, int second);
    void Up();
    void Down();

    int selectedPart() const { return iLastFrame; }

signals:
    void TimeChanged();

protected:
    void rebuild(int part) override { UpdateTimeDisplay(part); }
    int partAt(int position) const override;
    int partStart(int part) const override;
    int partLength(int part) const override;
    int firstPart() const override { return Hour; }
    bool keyDown(int code, const QString &text) override;
    void setSelectedPart(int part) override { iLastFrame = part; }

private:
    void UpdateTimeDisplay(int part);
    void setHourMinute(int hour, int minute);
    void digitEntry(int digit);
    void changed();

    QDateTime CurrentTime;
    Format m_format;
    int iPositionHourStart = 0;
    int iPositionHourLength = 0;
    int iPositionMinuteStart = 0;
    int iPositionMinuteLength = 0;
    int iPositionAMPMStart = -1;
    int iPositionAMPMLength = 0;
    int iLastFrame = None;
};
