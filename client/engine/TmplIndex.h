#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class TFld;
class TObj;

// Finds rows of an object by the text its value template gives them (what a grid shows in a link column), so that
// an import file that carries names where keys belong can be linked. Reads every row the current user may see of
// the object once, on the first lookup, and keeps text -> key and the keys seen. UI thread only.
class TTmplIndex
{
public:
    explicit TTmplIndex(TObj *AObj) : m_obj(AObj) {}

    TObj *Obj() const { return m_obj; }
    // Every row counts, not only those the user may see.
    bool NoAcc = false;
    // The key of the row for AText, the value of the link field AFld: the one row whose text is AText; when no row
    // has that text and AText is a whole number, the row with that key, if the user may see it. Raises, naming the
    // value and the link field, "Значение \"%s\" поля \"%s\" не найдено в объекте \"%s\"." when neither finds a row,
    // "Значение \"%s\" поля \"%s\" есть у нескольких записей объекта \"%s\"; укажите ключ записи." when several rows
    // have the text, and "У объекта \"%s\" нет шаблона значения: значение \"%s\" поля \"%s\" нельзя найти по
    // тексту." for a text that is no number when the object's template cannot be read.
    qint64 KeyOf(const QString &AText, const TFld *AFld);

private:
    void Load();

    TObj *m_obj;
    bool m_loaded = false;
    // The object's template could not be read: only keys are known.
    bool m_noTmpl = false;
    QHash<QString, qint64> m_keys;
    QSet<QString> m_ambiguous;
    QSet<qint64> m_rows;
};
