/*
 * Turns an object's value template into text: each "%s" in the template is replaced, in order, by
 * the text of one of its template fields read from the database. CreateSQL must run first. It
 * checks the template, builds the select in m_sql with a join along each field's path, and
 * prepares m_q. GetValue then reads the single row for one key, and ComboItems reads every visible
 * row as a list entry. m_valPos holds the select column of each template field, in the order of
 * TmplFldList.
 */
#include "client/engine/FldTmpl.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjValue.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

TFldTmpl::TFldTmpl(TObj *AObj) : m_obj(AObj) {}

TFldTmpl::~TFldTmpl() = default;

QString TFldTmpl::Fill(const QString &ATmpl, const QStringList &ATexts)
{
    // Texts fill the "%s" marks from left to right: Fill("%s, %s", {"A", "B"}) gives "A, B". A
    // text left over once no mark remains is dropped, and a mark left over once the texts run out
    // stays in the result.
    QString out;
    qsizetype from = 0;
    for (const QString &text : ATexts) {
        const qsizetype at = ATmpl.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        out += ATmpl.mid(from, at - from);
        out += text;
        from = at + 2;
    }
    out += ATmpl.mid(from);
    return out;
}

bool TFldTmpl::CreateSQL(TFldTmplType AFldTmplType, const Variant &AId)
{
    const bool value = AFldTmplType == TFldTmplType::fttValue;
    // For a single value the error is raised with the object's name; for a list, CreateSQL only
    // returns false and leaves m_q unprepared.
    auto fail = [&](const QString &format) {
        if (value)
            RaiseErrFmt(format, {m_obj->Name()});
        return false;
    };
    if (m_obj->TmplFldList.IsEmpty())
        return fail(QStringLiteral("У объекта \"%s\" не указаны поля для шаблона значения."));
    const QString tmpl = m_obj->Tmpl();
    if (tmpl.isEmpty())
        return fail(QStringLiteral("У объекта \"%s\" не указан шаблон значения."));
    if (tmpl.count(QLatin1String("%s")) != m_obj->TmplFldList.Count())
        return fail(QStringLiteral("У объекта \"%s\" количество значений \"%%s\" в шаблоне не соответствует количеству "
                                   "полей шаблона."));

    // A single value is read regardless of access rights, while a list follows NoAcc.
    m_sql.NoAcc = value || NoAcc;
    m_sql.SetObj(m_obj);
    m_valPos.clear();
    if (!value)
        m_sql.AddFld(m_obj->PKFld);
    bool first = true;
    for (TObjValue *v : m_obj->TmplFldList) {
        TJoin *join = m_sql.AddJoin(v->Fld(), v->Path, false);
        m_valPos << m_sql.AddSelFld(v->Fld(), join);
        if (first) {
            // The list is sorted by the first template field.
            m_sql.SortSQLFld = TSQLFld(v->Fld(), join);
            first = false;
        }
    }
    if (value) {
        m_keyFltr.Clear();
        // Limits the select to the row whose key equals AId.
        m_keyFltr.AddChild(nullptr, Variant::null(), m_obj->PKFld, nullptr, false, fitEqual, fitvConst, AId, fifNone,
                           nullptr, Variant::null());
        m_sql.AddFltr(&m_keyFltr);
    } else if (!NoAcc) {
        m_sql.AddHideFltrs();
    }
    m_q = DB().CreateIBSQLS();
    m_q->setSQL(m_sql.GetSelectSQL(!value, false));
    m_sql.SetFltrParams(*m_q);
    return true;
}

QStringList TFldTmpl::rowTexts() const
{
    QStringList texts;
    int i = 0;
    for (TObjValue *v : m_obj->TmplFldList)
        texts << DB().VarToStrByFldType(m_q->field(m_valPos.at(i++)), v->Fld()->FldType(), false);
    return texts;
}

QString TFldTmpl::GetValue()
{
    if (!m_q)
        RaiseErr(QStringLiteral("TFldTmpl.GetValue: Запрос не подготовлен."));
    m_q->execQuery();
    // When no row has the key, the template itself is returned, with its "%s" marks left unfilled.
    const QString text = m_q->eof() ? m_obj->Tmpl() : Fill(m_obj->Tmpl(), rowTexts());
    m_q->close();
    return text;
}

QList<TFldTmplItem> TFldTmpl::ComboItems()
{
    if (!m_q)
        RaiseErr(QStringLiteral("TFldTmpl.ComboItems: Запрос не подготовлен."));
    // An empty entry with a null key heads the list.
    QList<TFldTmplItem> items{{QString(), Variant::null()}};
    const QString keyAlias = QStringLiteral("T0") + m_obj->PKFld->Field();
    for (m_q->execQuery(); !m_q->eof(); m_q->next())
        items.append({Fill(m_obj->Tmpl(), rowTexts()), m_q->field(keyAlias)});
    return items;
}

QString GetValueById(TObj *AObj, const Variant &AId)
{
    TFldTmpl t(AObj);
    // For a value, CreateSQL raises rather than returning false, so its result need not be
    // checked.
    t.CreateSQL(TFldTmplType::fttValue, AId);
    return t.GetValue();
}
