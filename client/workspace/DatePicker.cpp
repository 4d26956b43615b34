#include "client/workspace/DatePicker.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

TDatePicker::TDatePicker(QWidget *AParent, bool AWithTime) : QWidget(AParent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_cb = new QCheckBox(this);
    m_cb->setFocusPolicy(Qt::TabFocus);
    m_ed = AWithTime ? new QDateTimeEdit(this) : new QDateEdit(this);
    m_ed->setCalendarPopup(true);
    if (m_ed->calendarWidget())
        m_ed->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    lay->addWidget(m_cb);
    lay->addWidget(m_ed, 1);
    setFocusProxy(m_ed);
    connect(m_cb, &QCheckBox::toggled, this, [this] {
        updateLook();
        if (!m_setting)
            emit Changed();
    });
    connect(m_ed, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_setting)
            return;
        if (!m_cb->isHidden() && !m_cb->isChecked()) {
            const bool was = m_setting;
            m_setting = true;
            m_cb->setChecked(true);
            m_setting = was;
            updateLook();
        }
        emit Changed();
    });
    updateLook();
}

bool TDatePicker::Checked() const { return m_cb->isHidden() || m_cb->isChecked(); }

void TDatePicker::SetChecked(bool AValue)
{
    m_setting = true;
    const bool changed = m_cb->isChecked() != AValue;
    m_cb->setChecked(AValue);
    m_setting = false;
    updateLook();
    if (changed)
        emit Changed();
}

QDateTime TDatePicker::DateTime() const { return m_ed->dateTime(); }

void TDatePicker::SetDateTime(const QDateTime &AValue)
{
    m_setting = true;
    const bool changed = m_ed->dateTime() != AValue;
    m_ed->setDateTime(AValue);
    m_setting = false;
    if (changed)
        emit Changed();
}

void TDatePicker::SetDisplayFormat(const QString &AFormat) { m_ed->setDisplayFormat(AFormat); }
QString TDatePicker::DisplayFormat() const { return m_ed->displayFormat(); }

void TDatePicker::SetShowCheckbox(bool AValue)
{
    m_cb->setHidden(!AValue);
    updateLook();
}

bool TDatePicker::ShowCheckbox() const { return !m_cb->isHidden(); }

void TDatePicker::updateLook()
{
    QPalette pal = m_ed->palette();
    const QPalette base = palette();
    pal.setColor(QPalette::Text, Checked() ? base.color(QPalette::Text)
                                           : base.color(QPalette::Disabled, QPalette::Text));
    m_ed->setPalette(pal);
}
