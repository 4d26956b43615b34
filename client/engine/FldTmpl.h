#pragma once

#include "client/engine/Fltr.h"
#include "client/engine/SQL.h"
#include "foundation/Variant.h"

#include <QList>
#include <QString>

#include <memory>

class FbStatement;
class TObj;

enum class TFldTmplType { fttValue, fttCombo };

// One entry of a reference list: the row's text by the object's value template and the row's key (Null for the
// empty first entry).
struct TFldTmplItem
{
    QString Text;
    Variant Key;
};

// Reads an object's value template ("%s, %s" over its template fields): the display text of one row, or the texts
// and keys of all rows for a drop-down list. UI thread only.
//
//   TFldTmpl t(clients);
//   if (t.CreateSQL(TFldTmplType::fttValue, id)) text = t.GetValue();
class TFldTmpl
{
public:
    explicit TFldTmpl(TObj *AObj);
    ~TFldTmpl();

    TObj *Obj() const { return m_obj; }
    // Combo mode reads every row, without the user's rights and hidden filters (for the administrator's tools).
    bool NoAcc = false;
    // Positions of the template fields' columns in the result, in template order.
    const QList<int> &ValPosList() const { return m_valPos; }

    // Checks the template and prepares the statement. In value mode a bad template raises its message and the
    // statement reads the row with key AId without access rights; in combo mode a bad template gives false and the
    // statement reads every row the user may see (hidden filters included), sorted by the first template field.
    bool CreateSQL(TFldTmplType AFldTmplType, const Variant &AId);
    // The template filled with the row's values (after a value-mode CreateSQL); the template itself when the row
    // does not exist.
    QString GetValue();
    // An empty first entry, then one per row (after a combo-mode CreateSQL).
    QList<TFldTmplItem> ComboItems();

    // The template with its "%s" replaced in order by the texts (texts are not scanned again).
    static QString Fill(const QString &ATmpl, const QStringList &ATexts);

private:
    QStringList rowTexts() const;

    TObj *m_obj;
    TSQL m_sql;
    TFltr m_keyFltr;
    std::unique_ptr<FbStatement> m_q;
    QList<int> m_valPos;
};

// The display text of the object's row with this key (the value template filled with its values).
QString GetValueById(TObj *AObj, const Variant &AId);
