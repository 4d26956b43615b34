/*
 * Adds the default table view of object TMDC. It needs three things: the object exists, no view on
 * it exists yet, and both its name and file fields exist. The view is one TBL row and a nested set
 * with the root at 1-6, the name at 2-3 (position 0, width 200) and the file at 4-5 (position 1,
 * width 250). Any missing piece returns before anything is written.
 */
#include "client/catalog/TmplDocView.h"

#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"

namespace {

// The first column of the first row, or Null when the query yields no row.
Variant One(TDB &ADB, const QString &ASQL)
{
    auto q = ADB.CreateIBSQLS(true);
    q->setSQL(ASQL);
    q->execQuery();
    const Variant v = q->eof() ? Variant::null() : q->field(0);
    q->close();
    return v;
}

} // namespace

void AddTmplDocView(TDB &ADB)
{
    const Variant obj = One(ADB, QStringLiteral("select OBJ_ID from OBJ where OBJ_TABLE = 'TMDC'"));
    // obj is known to be non-empty past this test, so its key is formatted straight into the SQL
    // text.
    if (obj.isEmpty() || !One(ADB, QStringLiteral("select first 1 TBL_ID from TBL where OBJ_ID = %1")
                                       .arg(obj.toInt()))
                              .isEmpty())
        return;
    // The fields are found by column name, so their keys do not matter.
    const Variant name = One(ADB, QStringLiteral("select FLD_ID from FLD where OBJ_ID = %1 and FLD_FIELD = 'TMDC_NAME'")
                                      .arg(obj.toInt()));
    const Variant file = One(ADB, QStringLiteral("select FLD_ID from FLD where OBJ_ID = %1 and FLD_FIELD = 'TMDC_FILE'")
                                      .arg(obj.toInt()));
    if (name.isEmpty() || file.isEmpty())
        return;
    const qint64 tbl = ADB.InsRow(QStringLiteral("TBL"),
                                  {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_DEF"), QStringLiteral("TBL_SYS")},
                                  {obj, 1, 1}, true);
    const QStringList fields = {QStringLiteral("TBL_ID"), QStringLiteral("FLD_ID"), QStringLiteral("TBLIT_LFT"),
                                QStringLiteral("TBLIT_RGT"), QStringLiteral("TBLIT_WIDTH"), QStringLiteral("TBLIT_POS"),
                                QStringLiteral("TBLIT_SORT"), QStringLiteral("TBLIT_DESC")};
    ADB.InsRow(QStringLiteral("TBLIT"), fields, {tbl, Variant::null(), 1, 6, Variant::null(), Variant::null(),
                                                 Variant::null(), 0});
    // The name column is the sort column (TBLIT_SORT 0); the file column's Null means it does not
    // sort.
    ADB.InsRow(QStringLiteral("TBLIT"), fields, {tbl, name, 2, 3, 200, 0, 0, 0});
    ADB.InsRow(QStringLiteral("TBLIT"), fields, {tbl, file, 4, 5, 250, 1, Variant::null(), 0});
}
