/*
 * Builds a date editor from a check box, a line edit and a drop-down calendar around one stored
 * value, m_dt. The edit box only displays m_dt through showText. Typing sets m_pending, and
 * CommitText parses the text and hands it to takeDateTime, which updates m_dt, checks the box and
 * emits Changed. m_setting silences the check box's toggled handler while code sets the box, so
 * each change emits Changed once. updateLook dims the text whenever there is no value.
 */
#include "client/workspace/DatePicker.h"

#include "client/core/LocalFormat.h"
#include "client/workspace/App.h"
#include "foundation/ExceptionPos.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TDatePicker::TDatePicker(QWidget *AParent, bool AWithTime) : QWidget(AParent), m_withTime(AWithTime)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_cb = new QCheckBox(this);
    // Clicking the check box does not take the focus, so the edit box keeps it and its focus-out
    // commit does not fire.
    m_cb->setFocusPolicy(Qt::TabFocus);
    m_ed = new QLineEdit(this);
    m_btn = new QToolButton(this);
    m_btn->setArrowType(Qt::DownArrow);
    // The button never takes the focus either; ShowCalendar commits the typed text itself.
    m_btn->setFocusPolicy(Qt::NoFocus);
    m_btn->setToolTip(QStringLiteral("Календарь"));
    lay->addWidget(m_cb);
    lay->addWidget(m_ed, 1);
    lay->addWidget(m_btn);
    setFocusProxy(m_ed);
    m_format = LocalFormat::Settings::current().dateFormat;
    m_dt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    m_ed->installEventFilter(this);

    connect(m_cb, &QCheckBox::toggled, this, [this] {
        updateLook();
        // SetChecked and takeDateTime emit Changed themselves, so the toggle they cause must not
        // emit it again.
        if (!m_setting)
            emit Changed();
    });
    connect(m_ed, &QLineEdit::textEdited, this, [this] {
        m_pending = true;
        // A date being typed is a value to come: it is shown as one at once, not only when the box is left.
        updateLook();
    });
    connect(m_ed, &QLineEdit::returnPressed, this, [this] { commitShown(); });
    connect(m_btn, &QToolButton::clicked, this, [this] {
        // ShowCalendar can raise from CommitText; the error is shown here rather than leaving the
        // signal handler.
        try {
            ShowCalendar();
        } catch (...) {
            ShowCurrentException(m_ed);
        }
    });
    showText();
    updateLook();
}

// With the box hidden the picker always has a value.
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

QDateTime TDatePicker::DateTime() const { return m_dt; }

void TDatePicker::SetDateTime(const QDateTime &AValue)
{
    // Unlike takeDateTime, setting the value from code leaves the check box as it is.
    const bool changed = m_dt != AValue;
    m_dt = AValue;
    showText();
    if (changed)
        emit Changed();
}

void TDatePicker::SetDisplayFormat(const QString &AFormat)
{
    m_format = AFormat;
    showText();
}

QString TDatePicker::DisplayFormat() const { return m_format; }

void TDatePicker::SetShowCheckbox(bool AValue)
{
    m_cb->setHidden(!AValue);
    updateLook();
}

bool TDatePicker::ShowCheckbox() const { return !m_cb->isHidden(); }

void TDatePicker::showText()
{
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    // A date-only picker formats just the date part; the text now matches m_dt, so nothing is
    // pending.
    m_ed->setText(m_withTime ? s.locale.toString(m_dt, m_format) : s.locale.toString(m_dt.date(), m_format));
    m_pending = false;
    updateLook();
}

void TDatePicker::takeDateTime(const QDateTime &AValue)
{
    const bool dateChanged = m_dt != AValue;
    m_dt = AValue;
    showText();
    // A visible unchecked box gets checked, and Changed is emitted even when the date is the same,
    // since gaining a value is a change.
    if (!m_cb->isHidden() && !m_cb->isChecked()) {
        m_setting = true;
        m_cb->setChecked(true);
        m_setting = false;
        updateLook();
        emit Changed();
    } else if (dateChanged) {
        emit Changed();
    }
}

void TDatePicker::commitShown()
{
    try {
        CommitText();
    } catch (...) {
        ShowCurrentException(m_ed);
    }
}

void TDatePicker::CommitText()
{
    // Untouched text is neither parsed nor reformatted, so calling this on OK costs nothing.
    if (!m_pending)
        return;
    const QString text = m_ed->text().trimmed();
    m_pending = false;
    // Clearing the text means no value: the old date comes back dimmed. With the box hidden,
    // Checked() still reports true.
    if (text.isEmpty()) {
        showText();
        SetChecked(false);
        return;
    }
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    QDate date;
    QTime time(0, 0);
    const bool ok = m_withTime ? LocalFormat::ParseDateTime(text, s, date, time) : LocalFormat::ParseDate(text, s, date);
    if (!ok) {
        // The old text is restored before raising, so the box never keeps text that is not a date.
        showText();
        // The example is a fixed day written the way the user's settings write dates.
        const QDateTime example(QDate(2024, 3, 15), QTime(14, 30));
        if (m_withTime)
            RaiseErrFmt(QStringLiteral("Неверные дата и время \"%s\". Введите их в виде %s."),
                        {text, s.locale.toString(example, m_format)}, m_ed);
        RaiseErrFmt(QStringLiteral("Неверная дата \"%s\". Введите дату в виде %s."),
                    {text, s.locale.toString(example.date(), m_format)}, m_ed);
    }
    // A time the display format does not show (seconds) is not kept either.
    if (m_withTime && !m_format.contains(QLatin1Char('s')))
        time = QTime(time.hour(), time.minute());
    takeDateTime(QDateTime(date, time));
}

QCalendarWidget *TDatePicker::Calendar()
{
    // Built once; the connections below are made only on first use.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(1, 1, 1, 1);
        m_cal = new QCalendarWidget(m_popup);
        m_cal->setFirstDayOfWeek(Qt::Monday);
        m_cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        lay->addWidget(m_cal);
        // Both a click and activation take the day; a date-time picker keeps its time of day.
        connect(m_cal, &QCalendarWidget::clicked, this, [this](QDate ADate) {
            m_popup->hide();
            takeDateTime(QDateTime(ADate, m_withTime ? m_dt.time() : QTime(0, 0)));
            m_ed->setFocus();
        });
        connect(m_cal, &QCalendarWidget::activated, this, [this](QDate ADate) {
            m_popup->hide();
            takeDateTime(QDateTime(ADate, m_withTime ? m_dt.time() : QTime(0, 0)));
            m_ed->setFocus();
        });
    }
    return m_cal;
}

void TDatePicker::ShowCalendar()
{
    // Committing first opens the calendar on the date just typed; a refused text raises and the
    // calendar stays closed.
    CommitText();
    QCalendarWidget *cal = Calendar();
    cal->setSelectedDate(m_dt.date());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The calendar drops below the picker, or opens above it when it would pass the screen's
        // bottom: with the area's bottom at 1079, the picker's lower edge at 1000 and a popup 200
        // high, it opens above. qMax keeps the bound valid when the popup is wider than the
        // screen.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    cal->setFocus();
}

bool TDatePicker::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Requiring no selected text leaves a selection made by dragging as it is.
    if (AWatched == m_ed && AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton && !m_pending && !m_ed->hasSelectedText()) {
        // A click into a shown date selects it whole, so that the date typed next replaces it; once the user edits
        // the text, clicks place the cursor as usual.
        m_ed->selectAll();
    }
    if (AWatched == m_ed && AEvent->type() == QEvent::FocusOut) {
        // Leaving the box for another control takes the typed text; a message box or the calendar taking the focus
        // for a while does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            commitShown();
    }
    if (AWatched == m_ed && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            try {
                ShowCalendar();
            } catch (...) {
                ShowCurrentException(m_ed);
            }
            // Consuming the key keeps the line edit from handling it.
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TDatePicker::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // The dimmed colour comes from the widget's own palette, so it is taken again when enabling
    // changes.
    if (AEvent->type() == QEvent::EnabledChange)
        updateLook();
}

void TDatePicker::updateLook()
{
    QPalette pal = m_ed->palette();
    const QPalette base = palette();
    // Non-empty typed text counts as a value before it is committed, so an unchecked picker shows
    // it in the normal colour.
    const bool value = Checked() || (m_pending && !m_ed->text().trimmed().isEmpty());
    pal.setColor(QPalette::Text, value ? base.color(QPalette::Text) : base.color(QPalette::Disabled, QPalette::Text));
    m_ed->setPalette(pal);
}
