/*
 * Maps the text an object's value template shows for a row back to the row's key, so imported
 * values can be linked. The first KeyOf call runs Load, which reads the template's combo items
 * into m_keys, moving texts held by more than one row into m_ambiguous, and every key into m_rows;
 * without a template it reads only keys through a select on the key field. KeyOf tries the text
 * first, then the text read as a whole number.
 */
#include "client/engine/TmplIndex.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/SQL.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QLocale>

namespace {

// A key written as a whole number (also with the user's digit grouping).
bool WholeNumber(const QString &AText, qint64 &AKey)
{
    // Example: " 42 " gives 42 on the first try; a text with the locale's digit grouping is read
    // only by the second.
    const QString t = AText.trimmed();
    bool ok = false;
    AKey = t.toLongLong(&ok);
    if (!ok)
        AKey = QLocale().toLongLong(t, &ok);
    return ok;
}

} // namespace

void TTmplIndex::Load()
{
    // Set first, so a Load that raised is not repeated on the next KeyOf.
    m_loaded = true;
    TFldTmpl tmpl(m_obj);
    tmpl.NoAcc = NoAcc;
    if (tmpl.CreateSQL(TFldTmplType::fttCombo, Variant::null())) {
        const QList<TFldTmplItem> items = tmpl.ComboItems();
        for (const TFldTmplItem &item : items) {
            // Items without a key are not rows and are skipped.
            if (item.Key.isEmpty())
                continue;
            m_rows.insert(item.Key.toInt());
            // The first row's key stays in m_keys, but KeyOf checks m_ambiguous first, so a text
            // held by two rows always raises.
            if (m_keys.contains(item.Text))
                m_ambiguous.insert(item.Text);
            else
                m_keys.insert(item.Text, item.Key.toInt());
        }
        return;
    }
    // Without a template the rows are known by their keys alone, read with the same rights and hidden filters.
    m_noTmpl = true;
    TSQL sql;
    sql.NoAcc = NoAcc;
    sql.SetObj(m_obj);
    sql.AddFld(m_obj->PKFld);
    // Hidden filters apply only under the user's rights; with NoAcc every row is read.
    if (!NoAcc)
        sql.AddHideFltrs();
    auto q = DB().CreateIBSQLS();
    q->setSQL(sql.GetSelectSQL(false, false));
    sql.SetFltrParams(*q);
    for (q->execQuery(); !q->eof(); q->next())
        m_rows.insert(q->field(0).toInt());
    q->close();
}

qint64 TTmplIndex::KeyOf(const QString &AText, const TFld *AFld)
{
    if (!m_loaded)
        Load();
    if (!m_noTmpl) {
        // Checked before the number try, so a shared text is never taken as a key even when it is
        // a number.
        if (m_ambiguous.contains(AText))
            RaiseErrFmt(QStringLiteral("Значение \"%s\" поля \"%s\" есть у нескольких записей объекта \"%s\"; укажите "
                                       "ключ записи."),
                        {AText, AFld->Name(), m_obj->Name()});
        const auto it = m_keys.constFind(AText);
        if (it != m_keys.constEnd())
            return it.value();
    }
    qint64 key = 0;
    // Example: "17" with no row titled so returns 17 only if key 17 is in m_rows; otherwise the
    // not-found error follows.
    if (WholeNumber(AText, key)) {
        if (m_rows.contains(key))
            return key;
    } else if (m_noTmpl) {
        RaiseErrFmt(QStringLiteral("У объекта \"%s\" нет шаблона значения: значение \"%s\" поля \"%s\" нельзя найти "
                                   "по тексту."),
                    {m_obj->Name(), AText, AFld->Name()});
    }
    RaiseErrFmt(QStringLiteral("Значение \"%s\" поля \"%s\" не найдено в объекте \"%s\"."),
                {AText, AFld->Name(), m_obj->Name()});
}
