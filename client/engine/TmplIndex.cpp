#include "client/engine/TmplIndex.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/engine/FldTmpl.h"
#include "foundation/ExceptionPos.h"

void TTmplIndex::Load(const QString &AText, const TFld *AFld)
{
    TFldTmpl tmpl(m_obj);
    tmpl.NoAcc = NoAcc;
    if (!tmpl.CreateSQL(TFldTmplType::fttCombo, Variant::null()))
        RaiseErrFmt(QStringLiteral("У объекта \"%s\" нет шаблона значения: значение \"%s\" поля \"%s\" нельзя найти "
                                   "по тексту."),
                    {m_obj->Name(), AText, AFld->Name()});
    const QList<TFldTmplItem> items = tmpl.ComboItems();
    for (const TFldTmplItem &item : items) {
        if (item.Key.isEmpty())
            continue;
        if (m_keys.contains(item.Text))
            m_ambiguous.insert(item.Text);
        else
            m_keys.insert(item.Text, item.Key.toInt());
    }
    m_loaded = true;
}

qint64 TTmplIndex::KeyOf(const QString &AText, const TFld *AFld)
{
    if (!m_loaded)
        Load(AText, AFld);
    if (m_ambiguous.contains(AText))
        RaiseErrFmt(QStringLiteral("Значение \"%s\" поля \"%s\" есть у нескольких записей объекта \"%s\"; укажите "
                                   "ключ записи."),
                    {AText, AFld->Name(), m_obj->Name()});
    const auto it = m_keys.constFind(AText);
    if (it == m_keys.constEnd())
        RaiseErrFmt(QStringLiteral("Значение \"%s\" поля \"%s\" не найдено в объекте \"%s\"."),
                    {AText, AFld->Name(), m_obj->Name()});
    return it.value();
}
