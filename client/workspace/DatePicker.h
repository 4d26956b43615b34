#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QFrame;
class QLineEdit;
class QToolButton;

// A date (or date and time) editor: a check box in front (unchecked means "no value"; the date stays shown,
// dimmed), an edit box that takes a whole typed date, and a button that drops a month calendar down (also Alt+Down
// or F4 in the edit box). Changing the date checks the box. Changed is emitted for every change by the user or by
// the setters.
//
// A click into a shown date selects it whole, so that typing replaces it. Typed text is taken when the user leaves
// the edit box or presses Enter there (and when the owner calls CommitText, as a card does on OK): any date the
// regional short format allows ("15.03.2024", "15.3.24", "5.1.2023"; two-digit years fall into 1950-2049), for a
// date-time optionally followed by a time. Text that is no date is refused with a message and the shown date comes
// back; an empty text means "no value". UI thread only.
class TDatePicker : public QWidget
{
    Q_OBJECT
public:
    explicit TDatePicker(QWidget *AParent, bool AWithTime);

    bool Checked() const;
    void SetChecked(bool AValue);
    QDateTime DateTime() const;
    void SetDateTime(const QDateTime &AValue);
    void SetDisplayFormat(const QString &AFormat);
    QString DisplayFormat() const;
    void SetShowCheckbox(bool AValue);
    bool ShowCheckbox() const;

    // The edit box holds typed text not taken yet.
    bool TextPending() const { return m_pending; }
    // Takes the typed text. Raises "Неверная дата \"%s\". Введите дату в виде %s." (for a date-time "Неверные дата
    // и время \"%s\". Введите их в виде %s.") positioned at the edit box, after showing the date again.
    void CommitText();
    // Drops the calendar down (after taking the typed text).
    void ShowCalendar();

    QCheckBox *CheckBox() const { return m_cb; }
    QLineEdit *Editor() const { return m_ed; }
    QToolButton *Button() const { return m_btn; }
    // The drop-down calendar (created on first use).
    QCalendarWidget *Calendar();

signals:
    void Changed();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    // CommitText from an event handler: an error is shown at once.
    void commitShown();
    void showText();
    void updateLook();
    // A user's choice: the box is checked, the date shown, Changed emitted.
    void takeDateTime(const QDateTime &AValue);

    QCheckBox *m_cb;
    QLineEdit *m_ed;
    QToolButton *m_btn;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_cal = nullptr;
    QDateTime m_dt;
    QString m_format;
    bool m_withTime;
    bool m_setting = false;
    bool m_pending = false;
};
