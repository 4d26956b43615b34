/*
 * Links one card control description (a TCtrl, borrowed or owned) to the Qt widget that shows it,
 * and keeps child controls in an owned tree. CreateControl builds the widget for the control type,
 * sizes it and adds its label. GetValue and SetValue convert between Variant and the widget's
 * state. A user edit goes to DoChange, which writes the value into the bound record item unless
 * the record ignores events, then calls OnChange. RecItemChange goes the other way, under a flag
 * that stops the value from being written back. Number boxes commit only on focus-out, Enter or
 * CommitText; a failed commit restores the text and brings the control into view.
 */
#include "client/workspace/WinCtrl.h"

#include <algorithm>

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/App.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/ImageList.h"
#include "client/workspace/PageCon.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <cmath>

// The check box of card controls: three states only when grayed values are allowed, in the order unchecked,
// checked, grayed.
class TCardCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;
    // Even when this is false, code can still set the grayed state, as CreateControl does and as
    // SetValue does for null; user clicks just never reach it.
    bool AllowGrayed = false;

protected:
    void nextCheckState() override
    {
        switch (checkState()) {
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(AllowGrayed ? Qt::PartiallyChecked : Qt::Unchecked); break;
        // From grayed, a click goes to unchecked when gray is allowed, completing the cycle.
        // Otherwise it goes to checked, so a null shown as gray is left on the first click.
        default: setCheckState(AllowGrayed ? Qt::Unchecked : Qt::Checked); break;
        }
    }
};

// Key handling of a control's edit box: F2 for the button, "," and "." in decimal numbers, Ctrl+A, then the
// control's own EditKeyDown.
class TWinCtrlEvents : public QObject
{
public:
    explicit TWinCtrlEvents(TWinCtrl *AOwner) : m_owner(AOwner) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::FocusOut) {
            // Leaving the box for another control takes its typed text; a message box or a popup taking the focus
            // for a while does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                if (auto *edit = qobject_cast<QLineEdit *>(AWatched))
                    m_owner->CommitTextShown(edit);
            return false;
        }
        if (AEvent->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(AEvent);
        auto *edit = qobject_cast<QLineEdit *>(AWatched);
        // No exception from the owner's handlers may leave the event filter. Each one is shown at
        // the widget and the key is consumed.
        try {
            if (key->matches(QKeySequence::SelectAll)) {
                if (edit)
                    edit->selectAll();
                else if (auto *memo = qobject_cast<QPlainTextEdit *>(AWatched))
                    memo->selectAll();
                return true;
            }
            // F2 acts only in a line edit, and only while its trailing button is visible.
            if (edit && key->key() == Qt::Key_F2 && m_owner->ButtonVisible()) {
                m_owner->ButtonClick();
                return true;
            }
            const TCtrlType t = m_owner->CtrlType();
            // Both separator keys insert the locale's decimal separator, so either key works on
            // any keyboard layout. In a read-only box the key is still consumed.
            if (edit && (t == ctNum182 || t == ctNum183 || t == ctNum184) &&
                (key->text() == QLatin1String(",") || key->text() == QLatin1String("."))) {
                if (!edit->isReadOnly())
                    edit->insert(LocalFormat::Settings::current().decimal);
                return true;
            }
            return m_owner->EditKeyDown(key);
        } catch (...) {
            ShowCurrentException(qobject_cast<QWidget *>(AWatched));
            return true;
        }
    }

private:
    TWinCtrl *m_owner;
};

namespace {

bool isEditType(TCtrlType t)
{
    switch (t) {
    case ctStrEdit:
    case ctStrSkype:
    case ctStrFile:
    case ctStrSite:
    case ctStrEmail:
    case ctStrPhone:
    case ctInteg:
    case ctNum182:
    case ctNum183:
    case ctNum184:
    case ctObjEditBtn: return true;
    default: return false;
    }
}

// Both ranges depend on the enum order: the string edit types run from ctStrEdit to ctStrPhone,
// and the number types from ctInteg to ctNum184.
bool isStrType(TCtrlType t) { return t >= ctStrEdit && t <= ctStrPhone; }
bool isNumType(TCtrlType t) { return t >= ctInteg && t <= ctNum184; }

int intOf(const Variant &v) { return int(v.toInt()); }

// A typed number beyond what a field of the type can hold (rather than text that is no number at all).
bool TooLargeFor(TFldType AType, const QString &AText)
{
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    QString t;
    // Group separators and whitespace are dropped and the decimal separator becomes '.', so that
    // the C locale can parse the text. With group " " and decimal ",", the text "3 000 000 000,5"
    // becomes "3000000000.5", which is at least 2147483648, so it is too large for ftInteg.
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (!s.group.isEmpty() && AText.mid(i, s.group.size()) == s.group) {
            i += s.group.size() - 1;
            continue;
        }
        if (AText.mid(i, s.decimal.size()) == s.decimal) {
            t += QLatin1Char('.');
            i += s.decimal.size() - 1;
            continue;
        }
        if (!AText[i].isSpace())
            t += AText[i];
    }
    bool ok = false;
    const double x = QLocale::c().toDouble(t, &ok);
    // An INTEGER column; the four-decimal fixed-point range of the client.
    const double limit = AType == ftInteg ? 2147483648.0 : 922337203685477.0;
    // Text that does not parse gives false, so the caller rethrows the original conversion error.
    return ok && std::fabs(x) >= limit;
}

QString dateTimeFormat()
{
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    QString time = s.timeFormat;
    // Each 'h' becomes 'H', so "h:mm" becomes "H:mm", which Qt shows as hours 0 to 23.
    time.replace(QLatin1Char('h'), QLatin1Char('H'));
    return s.dateFormat + QLatin1Char(' ') + time;
}

} // namespace

// This constructor borrows ACtrl; the other one owns its description through FOwnCtrl. In both
// cases FCtrl points at the description.
TWinCtrl::TWinCtrl(TCtrl *ACtrl) : FCtrl(ACtrl) {}

TWinCtrl::TWinCtrl(TCtrlType ACtrlType, const Variant &ALLeft, const Variant &ALTop, const Variant &ACLeft,
                   const Variant &ACTop, const Variant &ACWidth, const Variant &ACHeight, const QString &AName)
    : FOwnCtrl(std::make_unique<TCtrl>(ACtrlType, ALLeft, ALTop, ACLeft, ACTop, ACWidth, ACHeight, AName))
{
    FCtrl = FOwnCtrl.get();
}

TWinCtrl::~TWinCtrl()
{
    // Children are destroyed before this control's own widget is freed. Clearing the record item's
    // callback, and only when it is set, leaves the item no hook into the destroyed control.
    FItems.clear();
    if (FRecItem && FRecItem->OnChangeForWinCtrl)
        FRecItem->OnChangeForWinCtrl = nullptr;
    FreeControl();
}

void TWinCtrl::Create(QWidget *AParent)
{
    FVisible = true;
    CreateControl(AParent);
}

TCtrlType TWinCtrl::CtrlType() const { return FCtrl->CtrlType(); }
TFld *TWinCtrl::Fld() const { return FCtrl->Fld(); }

// Takes ownership of the child, links it back to this control and returns it as a raw pointer.
TWinCtrl *TWinCtrl::Add(std::unique_ptr<TWinCtrl> AChild)
{
    AChild->FParentWinCtrl = this;
    FItems.push_back(std::move(AChild));
    return FItems.back().get();
}

// Destroys the child. Returns false, and changes nothing, if AChild is not a direct child.
bool TWinCtrl::Remove(TWinCtrl *AChild)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == AChild) {
            FItems.erase(it);
            return true;
        }
    return false;
}

TWinCtrl *TWinCtrl::Insert(int AIndex, std::unique_ptr<TWinCtrl> AChild)
{
    AChild->FParentWinCtrl = this;
    // The index is clamped: -5 inserts first, and any index past the end appends.
    const auto at = FItems.begin() + std::clamp<qsizetype>(AIndex, 0, qsizetype(FItems.size()));
    return FItems.insert(at, std::move(AChild))->get();
}

// Hands ownership back and clears the parent link; returns null if AChild is not a direct child.
std::unique_ptr<TWinCtrl> TWinCtrl::Take(TWinCtrl *AChild)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == AChild) {
            std::unique_ptr<TWinCtrl> w = std::move(*it);
            FItems.erase(it);
            w->FParentWinCtrl = nullptr;
            return w;
        }
    return nullptr;
}

int TWinCtrl::IndexOf(const TWinCtrl *AChild) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AChild)
            return int(i);
    return -1;
}

QString TWinCtrl::TypeName() const { return DB().CtrlTypeToName(CtrlType()); }

// Every control that is not a number control converts its text as a string.
TFldType TWinCtrl::ValueFldType() const
{
    switch (CtrlType()) {
    case ctInteg: return ftInteg;
    case ctNum182: return ftNum182;
    case ctNum183: return ftNum183;
    case ctNum184: return ftNum184;
    default: return ftStr;
    }
}

void TWinCtrl::SetWinControl(QWidget *AWidget) { FWinControl = AWidget; }

QLineEdit *TWinCtrl::Edit() const { return qobject_cast<QLineEdit *>(FWinControl.data()); }

void TWinCtrl::connectChange(QWidget *AWidget)
{
    // Exceptions from DoChange are shown at the widget, so they never propagate out of a Qt
    // signal.
    auto guarded = [this, AWidget] {
        try {
            DoChange();
        } catch (...) {
            ShowCurrentException(AWidget);
        }
    };
    if (auto *e = qobject_cast<QLineEdit *>(AWidget); e && isNumType(CtrlType())) {
        // A number is taken when the user leaves the box or presses Enter (or OK, through CommitText), not on every
        // key: half-typed numbers ("-", "1,") are no error.
        QObject::connect(e, &QLineEdit::textChanged, e, [this] {
            // FSettingText is set only around text the code itself writes, so only the user's
            // typing marks the text as pending.
            if (!FSettingText)
                FTextPending = true;
        });
        QObject::connect(e, &QLineEdit::returnPressed, e, [this, e] { CommitTextShown(e); });
    } else if (e)
        QObject::connect(e, &QLineEdit::textChanged, e, guarded);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(AWidget))
        QObject::connect(m, &QPlainTextEdit::textChanged, m, guarded);
    else if (auto *c = qobject_cast<QComboBox *>(AWidget))
        QObject::connect(c, &QComboBox::currentIndexChanged, c, guarded);
    else if (auto *d = qobject_cast<TDatePicker *>(AWidget))
        QObject::connect(d, &TDatePicker::Changed, d, guarded);
    else if (auto *b = qobject_cast<QCheckBox *>(AWidget))
        QObject::connect(b, &QCheckBox::stateChanged, b, guarded);
}

QLineEdit *TWinCtrl::CreateEdit(QWidget *AParent, int AImage)
{
    auto *e = new QLineEdit(AParent);
    // A non-negative AImage adds a trailing button that stays hidden until ShowButton is called;
    // -1 adds no button.
    if (AImage >= 0) {
        FButton = e->addAction(ImageList::Icon(AImage), QLineEdit::TrailingPosition);
        FButton->setVisible(false);
        QObject::connect(FButton, &QAction::triggered, e, [this, e] {
            try {
                ButtonClick();
            } catch (...) {
                ShowCurrentException(e);
            }
        });
    }
    // The length limit applies only to string fields with a positive length.
    if (Fld() && Fld()->FldType() == ftStr && Fld()->Len() > 0)
        e->setMaxLength(int(Fld()->Len()));
    // One event filter serves every widget of this control and is created on first use.
    if (!FEvents)
        FEvents = std::make_unique<TWinCtrlEvents>(this);
    e->installEventFilter(FEvents.get());
    connectChange(e);
    return e;
}

void TWinCtrl::ShowButton(bool AVisible)
{
    if (FButton)
        FButton->setVisible(AVisible);
}

bool TWinCtrl::ButtonVisible() const { return FButton && FButton->isVisible(); }

// The base version only moves focus to the widget; EditKeyDown returning false lets the key reach
// the widget.
void TWinCtrl::ButtonClick()
{
    if (FWinControl)
        FWinControl->setFocus();
}

bool TWinCtrl::EditKeyDown(QKeyEvent *) { return false; }

void TWinCtrl::CreateControl(QWidget *AParent)
{
    const TCtrlType t = CtrlType();
    QWidget *w = nullptr;
    switch (t) {
    case ctRoot:
        // The root control uses the parent widget itself. Marking it borrowed keeps FreeControl
        // from deleting it and SetVisible from hiding it.
        w = AParent;
        FWinControlBorrowed = true;
        break;
    case ctPageCon:
        w = new TPageCon(AParent, beLeft | beRight | beBottom);
        // Its sheets cover whatever lies under the page control on the card.
        w->setAutoFillBackground(true);
        break;
    case ctTab: {
        auto *pc = qobject_cast<TPageCon *>(AParent);
        // A tab can only be created inside a page control; any other parent raises the
        // unknown-type error.
        if (!pc)
            RaiseErrFmt(QStringLiteral("TWinCtrl.CreateControl: Неизвестный тип контрола \"%s\"."), {TypeName()});
        w = pc->AddTabSh(FCtrl->Name());
        break;
    }
    case ctStrEdit:
    case ctInteg:
    case ctObjEditBtn: w = CreateEdit(AParent, 4); break;
    case ctStrSkype: w = CreateEdit(AParent, 9); break;
    case ctStrFile: w = CreateEdit(AParent, 11); break;
    case ctStrSite: w = CreateEdit(AParent, 10); break;
    case ctStrEmail: w = CreateEdit(AParent, 12); break;
    case ctStrPhone: w = CreateEdit(AParent, 13); break;
    case ctNum182:
    case ctNum183:
    case ctNum184: w = CreateEdit(AParent, -1); break;
    case ctStrMemo: {
        auto *m = new QPlainTextEdit(AParent);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setTabChangesFocus(true);
        if (!FEvents)
            FEvents = std::make_unique<TWinCtrlEvents>(this);
        m->installEventFilter(FEvents.get());
        const int maxLen = Fld() && Fld()->FldType() == ftStr ? int(Fld()->Len()) : 0;
        // Text pasted or typed past the field length is cut back to maxLen characters.
        if (maxLen > 0)
            QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, maxLen] {
                const QString text = m->toPlainText();
                if (text.size() > maxLen)
                    m->setPlainText(text.left(maxLen));
            });
        connectChange(m);
        w = m;
        break;
    }
    case ctObjComboBox: {
        auto *c = new QComboBox(AParent);
        c->setEditable(false);
        connectChange(c);
        w = c;
        break;
    }
    case ctDate:
    case ctDateTime: {
        auto *d = new TDatePicker(AParent, t == ctDateTime);
        // Today and now are the common clock's, as everywhere in the client.
        const double now = DB().CurrentDateTime();
        const QDate today = DateSerial::toDate(now);
        if (t == ctDate) {
            d->SetDisplayFormat(LocalFormat::Settings::current().dateFormat);
            d->SetDateTime(QDateTime(today, QTime(0, 0)));
        } else {
            const QTime time = DateSerial::toTime(now);
            d->SetDisplayFormat(dateTimeFormat());
            d->SetDateTime(QDateTime(today, QTime(time.hour(), time.minute())));
        }
        d->SetShowCheckbox(true);
        d->SetChecked(false);
        connectChange(d);
        w = d;
        break;
    }
    case ctCheckBx: {
        auto *b = new TCardCheckBox(AParent);
        b->setFixedHeight(21);
        b->AllowGrayed = Fld() && Fld()->Bool3();
        b->setTristate(true);
        b->setCheckState(Qt::PartiallyChecked);
        connectChange(b);
        w = b;
        break;
    }
    // A label control has no widget of its own; only the caption label below is created for it.
    case ctLabel: break;
    case ctButtn: {
        auto *b = new QPushButton(FCtrl->Name(), AParent);
        b->setFixedHeight(21);
        b->setAutoDefault(false);
        w = b;
        break;
    }
    default:
        RaiseErrFmt(QStringLiteral("TWinCtrl.CreateControl: Неизвестный тип контрола \"%s\"."), {TypeName()});
    }
    FWinControl = w;

    if (w && t != ctRoot && t != ctTab) {
        if (!FCtrl->CLeft().isEmpty() || !FCtrl->CTop().isEmpty())
            w->move(intOf(FCtrl->CLeft()), intOf(FCtrl->CTop()));
        // An empty CWidth, or any check box, takes the size hint; SetCaption later resizes a check
        // box to fit its caption. Height is 21, except that page controls and memos use CHeight,
        // or their hint when CHeight is empty.
        const int width = FCtrl->CWidth().isEmpty() || t == ctCheckBx ? w->sizeHint().width() : intOf(FCtrl->CWidth());
        int height = 21;
        if ((t == ctPageCon || t == ctStrMemo) && !FCtrl->CHeight().isEmpty())
            height = intOf(FCtrl->CHeight());
        else if (t == ctPageCon || t == ctStrMemo)
            height = w->sizeHint().height();
        w->resize(width, height);
        if (isEditType(t) && isNumType(t))
            static_cast<QLineEdit *>(w)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The validator only restricts the characters allowed: digits, signs, '.', ',',
        // apostrophe, and the plain, no-break and narrow no-break spaces. Whether the text is a
        // valid number is checked later, in GetValue.
        if (isNumType(t))
            static_cast<QLineEdit *>(w)->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[-+0-9 \\x{00a0}\\x{202f}.,']*")), w));
        w->show();
    }
    if (FCtrl->HasLabel()) {
        auto *l = new QLabel(AParent);
        l->move(intOf(FCtrl->LLeft()), intOf(FCtrl->LTop()));
        // The label is the widget's buddy, so its mnemonic moves focus to the widget.
        if (w && t != ctLabel)
            l->setBuddy(w);
        FLabelControl = l;
        l->show();
    }
    SetCaption(Caption());
}

void TWinCtrl::FreeControl()
{
    // A borrowed widget belongs to the parent and is not deleted; the caption label always belongs
    // to this control.
    if (FWinControl && !FWinControlBorrowed) {
        delete FWinControl.data();
    }
    FWinControl = nullptr;
    delete FLabelControl.data();
    FLabelControl = nullptr;
}

QString TWinCtrl::Caption() const { return Fld() ? Fld()->Name() : FCtrl->Name(); }

void TWinCtrl::SetCaption(const QString &ACaption)
{
    // A control bound to a field never has its name changed, because its caption comes from the
    // field.
    if (!Fld() && FCtrl->Name() != ACaption)
        FCtrl->SetName(ACaption);
    switch (CtrlType()) {
    case ctTab:
        if (auto *tab = qobject_cast<TTabSh *>(FWinControl.data()))
            tab->SetCaption(ACaption);
        break;
    case ctCheckBx:
        if (auto *b = qobject_cast<QCheckBox *>(FWinControl.data())) {
            b->setText(ACaption);
            const QStyle *st = b->style();
            // Width is indicator plus label spacing plus caption width plus 4, at a fixed height
            // of 21.
            b->resize(st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                          st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b) +
                          b->fontMetrics().horizontalAdvance(ACaption) + 4,
                      21);
        }
        break;
    case ctButtn:
        if (auto *b = qobject_cast<QPushButton *>(FWinControl.data()))
            b->setText(ACaption);
        break;
    default: break;
    }
    if (FLabelControl) {
        // A field's caption label gets a colon, so "Name" becomes "Name:". A label control shows
        // the caption as it is.
        FLabelControl->setText(Fld() && CtrlType() != ctLabel ? ACaption + QLatin1Char(':') : ACaption);
        FLabelControl->adjustSize();
    }
}

Variant TWinCtrl::GetValue() const
{
    const TCtrlType t = CtrlType();
    QWidget *w = FWinControl.data();
    if (isStrType(t))
        return DB().StrToVarByFldType(static_cast<QLineEdit *>(w)->text(), ftStr);
    if (isNumType(t)) {
        const QString text = static_cast<QLineEdit *>(w)->text().trimmed();
        // A lone minus sign is a number still being typed and reads as null.
        if (text == QLatin1String("-"))
            return Variant::null();
        Variant v;
        bool tooLarge = false;
        try {
            v = DB().StrToVarByFldType(text, ValueFldType());
        } catch (const ExceptionPos &) {
            // A parse error is replaced by the number-too-large error only when the text is a real
            // number beyond the type's limit.
            if (!TooLargeFor(ValueFldType(), text))
                throw;
            tooLarge = true;
        }
        // Beyond the exact fixed-point range a decimal could only be kept approximately.
        if (tooLarge || v.kind() == Variant::Kind::Float)
            RaiseNumberTooLarge(text, Caption());
        return v;
    }
    switch (t) {
    case ctStrMemo: return DB().StrToVarByFldType(static_cast<QPlainTextEdit *>(w)->toPlainText(), ftStr);
    case ctDate: {
        auto *d = static_cast<TDatePicker *>(w);
        if (!d->Checked())
            return Variant::null();
        // The date is stored as a whole serial number with no time part. An unchecked picker gives
        // null.
        return Variant(qint64(DateSerial::fromDate(d->DateTime().date())));
    }
    case ctDateTime: {
        auto *d = static_cast<TDatePicker *>(w);
        if (!d->Checked())
            return Variant::null();
        const QDateTime dt = d->DateTime();
        return Variant::fromDateTime(DateSerial::fromDateTime(dt.date(), dt.time()));
    }
    case ctCheckBx:
        switch (static_cast<QCheckBox *>(w)->checkState()) {
        case Qt::Checked: return Variant(qint64(1));
        case Qt::Unchecked: return Variant(qint64(0));
        // The grayed state reads as null.
        default: return Variant::null();
        }
    default: break;
    }
    RaiseErrFmt(QStringLiteral("TWinCtrl.GetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
}

void TWinCtrl::SetValue(const Variant &AValue)
{
    const TCtrlType t = CtrlType();
    QWidget *w = FWinControl.data();
    if (isStrType(t)) {
        auto *e = static_cast<QLineEdit *>(w);
        const QString text = DB().VarToStrByFldType(AValue, ftStr, false);
        // setText with unchanged text emits no textChanged, so DoChange is called directly to make
        // sure the value still propagates.
        if (e->text() != text)
            e->setText(text);
        else
            DoChange();
        return;
    }
    if (isNumType(t)) {
        auto *e = static_cast<QLineEdit *>(w);
        const QString text = DB().VarToStrByFldType(AValue, ValueFldType(), true);
        // Text written here does not count as typing. FCommitted remembers the value so that a
        // failed commit can restore it. The explicit DoChange is needed because textChanged is
        // ignored for number boxes.
        FSettingText = true;
        e->setText(text);
        FSettingText = false;
        FTextPending = false;
        FCommitted = AValue.isEmpty() ? Variant::null() : AValue;
        DoChange();
        return;
    }
    switch (t) {
    case ctStrMemo: {
        auto *m = static_cast<QPlainTextEdit *>(w);
        const QString text = DB().VarToStrByFldType(AValue, ftStr, false);
        if (m->toPlainText() != text)
            m->setPlainText(text);
        else
            DoChange();
        return;
    }
    case ctDate:
    case ctDateTime: {
        auto *d = static_cast<TDatePicker *>(w);
        // An empty value only unchecks the picker; the date it shows stays as it was.
        if (AValue.isEmpty()) {
            d->SetChecked(false);
            return;
        }
        const double serial = AValue.toDateTime();
        if (t == ctDate)
            d->SetDateTime(QDateTime(DateSerial::toDate(serial), QTime(0, 0)));
        else
            d->SetDateTime(QDateTime(DateSerial::toDate(serial), DateSerial::toTime(serial)));
        d->SetChecked(true);
        return;
    }
    case ctCheckBx: {
        auto *b = static_cast<QCheckBox *>(w);
        b->setCheckState(AValue.isEmpty() ? Qt::PartiallyChecked : AValue.toBool() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    default: break;
    }
    RaiseErrFmt(QStringLiteral("TWinCtrl.SetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
}

void TWinCtrl::SetValueNoOnChange(const Variant &AValue)
{
    const bool was = NoOnChange;
    NoOnChange = true;
    try {
        SetValue(AValue);
    } catch (...) {
        // The previous flag is restored on both paths, so a nested call leaves an outer
        // suppression in place.
        NoOnChange = was;
        throw;
    }
    NoOnChange = was;
}

void TWinCtrl::DoChange()
{
    // While the record ignores events, or when no record item is bound, the change is only
    // recorded in FModified.
    if (FRecItem && !(Rec && Rec->NoEvents)) {
        // RecItemChanging means the value just came from the record item, so writing it back is
        // skipped. WinCtrlChanging tells the record item that this write comes from the control.
        if (!RecItemChanging) {
            FRecItem->WinCtrlChanging = true;
            try {
                FRecItem->SetValue(GetValue());
            } catch (...) {
                FRecItem->WinCtrlChanging = false;
                throw;
            }
            FRecItem->WinCtrlChanging = false;
        }
    } else
        FModified = true;
    // OnChange runs after the record item has taken the value; SetValueNoOnChange suppresses it.
    if (!NoOnChange && OnChange)
        OnChange(this);
}

void TWinCtrl::RecItemChange(TRecItem *ARecItem)
{
    // The flag makes the DoChange triggered by SetValue skip writing back to the record item. It
    // is cleared on both paths.
    RecItemChanging = true;
    try {
        SetValue(ARecItem->Value());
    } catch (...) {
        RecItemChanging = false;
        throw;
    }
    RecItemChanging = false;
}

void TWinCtrl::SetEditReadOnlyLook(QWidget *AWidget, bool AReadOnly)
{
    QPalette pal = AWidget->palette();
    const QPalette app = QApplication::palette(AWidget);
    // A read-only box takes the application's button colour as its background; an editable box
    // returns to the normal base colour.
    pal.setColor(QPalette::Base, AReadOnly ? app.color(QPalette::Button) : app.color(QPalette::Base));
    AWidget->setPalette(pal);
}

void TWinCtrl::SetReadOnly(bool AValue)
{
    const TCtrlType t = CtrlType();
    QWidget *w = FWinControl.data();
    if (isEditType(t)) {
        static_cast<QLineEdit *>(w)->setReadOnly(AValue);
        SetEditReadOnlyLook(w, AValue);
    } else
        switch (t) {
        case ctStrMemo:
            static_cast<QPlainTextEdit *>(w)->setReadOnly(AValue);
            SetEditReadOnlyLook(w, AValue);
            break;
        case ctDate:
        case ctDateTime:
            // Pickers, check boxes, buttons and combo boxes have no read-only mode and are
            // disabled instead. Root, page control and tab ignore the setting.
            w->setEnabled(!AValue);
            SetEditReadOnlyLook(static_cast<TDatePicker *>(w)->Editor(), AValue);
            break;
        case ctCheckBx:
        case ctButtn:
        case ctObjComboBox: w->setEnabled(!AValue); break;
        case ctLabel:
            if (FLabelControl)
                FLabelControl->setEnabled(!AValue);
            break;
        case ctRoot:
        case ctPageCon:
        case ctTab: break;
        default: RaiseErrFmt(QStringLiteral("TWinCtrl.SetReadOnly: Неизвестный тип контрола \"%s\"."), {TypeName()});
        }
    FReadOnly = AValue;
}

// A card whose record ignores control events (the quick filter) keeps the user's changes in the control's own flag.
bool TWinCtrl::Modified() const { return FModified || (FRecItem && FRecItem->Modified) || TextPending(); }

bool TWinCtrl::TextPending() const
{
    // A date picker tracks its own pending text; every other control uses FTextPending.
    if (auto *d = qobject_cast<TDatePicker *>(FWinControl.data()))
        return d->TextPending();
    return FTextPending;
}

// For event handlers: any error from the commit is shown at AWidget and is not thrown.
void TWinCtrl::CommitTextShown(QWidget *AWidget)
{
    try {
        CommitText();
    } catch (...) {
        ShowCurrentException(AWidget);
    }
}

void TWinCtrl::CommitText()
{
    if (auto *d = qobject_cast<TDatePicker *>(FWinControl.data())) {
        if (d->TextPending()) {
            try {
                d->CommitText();
            } catch (...) {
                ShowWC();
                throw;
            }
        }
        return;
    }
    if (!FTextPending)
        return;
    // The flag is cleared first, so a commit that fails is not tried again on the next focus-out;
    // the text is restored in that case anyway.
    FTextPending = false;
    try {
        // The value is parsed before DoChange, so a bad number fails before anything changes.
        // FCommitted is updated only after success.
        const Variant value = GetValue();
        DoChange();
        FCommitted = value;
    } catch (const ExceptionPos &e) {
        // The box shows again what the control holds; the message stands over the box.
        QLineEdit *edit = Edit();
        const bool bound = FRecItem && !(Rec && Rec->NoEvents);
        FSettingText = true;
        // A bound control shows the record item's value again; an unbound one shows its last
        // committed value.
        edit->setText(DB().VarToStrByFldType(bound ? FRecItem->Value() : FCommitted, ValueFldType(), true));
        FSettingText = false;
        ShowWC();
        // An error that already names its widget keeps it; otherwise it is raised again with the
        // edit box as its widget.
        if (e.parent())
            throw;
        throw ExceptionPos(e.message(), edit, e.inner());
    }
}

void TWinCtrl::SetModified(bool AValue)
{
    FModified = AValue;
    if (FRecItem)
        FRecItem->Modified = AValue;
}

void TWinCtrl::SetVisible(bool AValue)
{
    FVisible = AValue;
    // The root's borrowed widget is never hidden; the caption label follows the visibility either
    // way.
    if (FWinControl && !FWinControlBorrowed)
        FWinControl->setVisible(AValue);
    if (FLabelControl)
        FLabelControl->setVisible(AValue);
}

void TWinCtrl::SetAllowGrayed(bool AValue)
{
    // Only the card check box has the setting; for any other widget this does nothing.
    if (auto *b = dynamic_cast<TCardCheckBox *>(FWinControl.data()))
        b->AllowGrayed = AValue;
}

bool TWinCtrl::AllowGrayed() const
{
    auto *b = dynamic_cast<TCardCheckBox *>(FWinControl.data());
    return b && b->AllowGrayed;
}

void TWinCtrl::SetShowCheckbox(bool AValue)
{
    if (auto *d = qobject_cast<TDatePicker *>(FWinControl.data()))
        d->SetShowCheckbox(AValue);
}

void TWinCtrl::ShowWC()
{
    std::vector<TTabSh *> tabs;
    // Every tab sheet that encloses the widget is collected from innermost to outermost, and a tab
    // control adds its own sheet first. Showing them all brings a widget on nested pages into
    // view.
    for (QWidget *p = FWinControl ? FWinControl->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *tab = qobject_cast<TTabSh *>(p))
            tabs.push_back(tab);
    if (CtrlType() == ctTab)
        if (auto *tab = qobject_cast<TTabSh *>(FWinControl.data()))
            tabs.insert(tabs.begin(), tab);
    for (TTabSh *tab : tabs)
        tab->Show();
    const TCtrlType t = CtrlType();
    // Date pickers and check boxes are only brought into view, not focused.
    if (FWinControl && t != ctDate && t != ctDateTime && t != ctCheckBx)
        FWinControl->setFocus();
}

void TWinCtrl::CheckEmpty()
{
    if (Value().isEmpty())
        RaiseException(QStringLiteral("Поле \"%s\" обязательно к заполнению."), {Caption()});
}

void TWinCtrl::RaiseException(const QString &AMsg, const QVariantList &AArgs)
{
    // The control is brought into view and focused before the error is raised with its widget
    // attached.
    ShowWC();
    RaiseErrFmt(AMsg, AArgs, FWinControl.data());
}
