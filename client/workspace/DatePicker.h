#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// A date (or date and time) editor with Qt's calendar popup and a check box in front: unchecked means "no value"
// (the date stays shown, dimmed). Changing the date checks the box. Changed is emitted for every change by the
// user or by the setters.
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

    QCheckBox *CheckBox() const { return m_cb; }
    QDateTimeEdit *Editor() const { return m_ed; }

signals:
    void Changed();

private:
    void updateLook();

    QCheckBox *m_cb;
    QDateTimeEdit *m_ed;
    bool m_setting = false;
};
