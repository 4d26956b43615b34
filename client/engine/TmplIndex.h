#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class TFld;
class TObj;

// Finds rows of an object by the text its value template gives them (what a grid shows in a link column), so that
// an import file that carries names where keys belong can be linked. Reads every row the current user may see of
// the object once, on the first lookup, and keeps text -> key. UI thread only.
class TTmplIndex
{
public:
    explicit TTmplIndex(TObj *AObj) : m_obj(AObj) {}

    TObj *Obj() const { return m_obj; }
    // Every row counts, not only those the user may see.
    bool NoAcc = false;
    // The key of the one row whose text is AText. Raises, naming the value and the link field AFld,
    // "Значение \"%s\" поля \"%s\" не найдено в объекте \"%s\"." when no row has it and
    // "Значение \"%s\" поля \"%s\" есть у нескольких записей объекта \"%s\"; укажите ключ записи." when several do,
    // and "У объекта \"%s\" нет шаблона значения: значение \"%s\" поля \"%s\" нельзя найти по тексту." when the object's
    // template cannot be read.
    qint64 KeyOf(const QString &AText, const TFld *AFld);

private:
    void Load(const QString &AText, const TFld *AFld);

    TObj *m_obj;
    bool m_loaded = false;
    QHash<QString, qint64> m_keys;
    QSet<QString> m_ambiguous;
};
