/*
 * Seeds the sample order-form template into a catalog database. It first checks four things: the
 * sample order and order-line objects are under their shipped keys, the link from the lines to the
 * order exists, every field the template shows exists, and no template 1 exists yet. Only then
 * does it insert TMDC row 1, move the TMDC_ID sequence past that key, write two TBL/TBLIT column
 * trees and grant the template rights to user 1. Every check that fails returns before any write,
 * so an unsuitable database is left as it was. Each lookup goes through One, which binds
 * positional parameters.
 */
#include "client/catalog/SampleTmplDoc.h"

#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"

#include <QList>

namespace {

// The template key written explicitly below, and the catalog keys of ORD and ORDLINE; the first
// check confirms that these two keys still name those tables.
constexpr qint64 SampleTmplId = 1, ObjOrd = 16, ObjOrdLine = 31;

// Binds AValues in order to :P0, :P1, … and returns the first column of the first row, or Null
// when the query yields no row; the statement is closed before returning.
Variant One(TDB &ADB, const QString &ASQL, const QList<Variant> &AValues)
{
    auto q = ADB.CreateIBSQLS(true);
    q->setSQL(ASQL);
    for (int i = 0; i < AValues.size(); ++i)
        q->setParam(QStringLiteral("P%1").arg(i), AValues[i]);
    q->execQuery();
    const Variant v = q->eof() ? Variant::null() : q->field(0);
    q->close();
    return v;
}

// One column of a template's view: the field of AObj named AField, or, with APathField, the link AField followed
// by the field APathField of the object it points to.
struct TCol
{
    qint64 Obj;
    // PathObjTable is the table of the object the link points to, checked together with PathField;
    // Name goes to TBLIT_NAME and is stored as Null when empty.
    QString Field, PathObjTable, PathField, Name;
};

} // namespace

void AddSampleTmplDoc(TDB &ADB)
{
    const QString objSql = QStringLiteral("select count(*) from OBJ where (OBJ_ID = :P0 and OBJ_TABLE = 'ORD') or "
                                          "(OBJ_ID = :P1 and OBJ_TABLE = 'ORDLINE')");
    // A count of exactly 2 means both sample objects are present under their shipped keys; an
    // existing template with key 1 also stops the seeding.
    if (One(ADB, objSql, {ObjOrd, ObjOrdLine}).toInt() != 2 ||
        !One(ADB, QStringLiteral("select TMDC_ID from TMDC where TMDC_ID = :P0"), {SampleTmplId}).isEmpty())
        return;
    // The link whose field is ORDLINE.ORD_ID and whose parent is ORD; its key becomes the DEP_ID
    // of the lines tree.
    const Variant dep = One(ADB,
                            QStringLiteral("select D.DEP_ID from DEP D join FLD F on F.FLD_ID = D.FLD_ID "
                                           "where D.OBJ_ID = :P0 and F.OBJ_ID = :P1 and F.FLD_FIELD = 'ORD_ID'"),
                            {ObjOrd, ObjOrdLine});
    if (dep.isEmpty())
        return;
    // Looks a field up by table and column name, so the check does not depend on the keys the
    // fields got; Null when the field is missing.
    auto fldId = [&](const QString &ATable, const QString &AField) {
        return One(ADB,
                   QStringLiteral("select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
                                  "where O.OBJ_TABLE = :P0 and F.FLD_FIELD = :P1"),
                   {ATable, AField});
    };
    const QList<TCol> head = {
        {ObjOrd, QStringLiteral("ORD_NUM"), {}, {}, {}},
        {ObjOrd, QStringLiteral("ORD_DATE"), {}, {}, {}},
        {ObjOrd, QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT"), QStringLiteral("CLIENT_NAME"),
         QStringLiteral("Клиент")},
        {ObjOrd, QStringLiteral("ORD_SUM"), {}, {}, {}},
    };
    const QList<TCol> lines = {
        {ObjOrdLine, QStringLiteral("GOODS_ID"), QStringLiteral("GOODS"), QStringLiteral("GOODS_NAME"),
         QStringLiteral("Товар")},
        {ObjOrdLine, QStringLiteral("ORDLINE_QTY"), {}, {}, {}},
        {ObjOrdLine, QStringLiteral("ORDLINE_PRICE"), {}, {}, {}},
        {ObjOrdLine, QStringLiteral("ORDLINE_SUM"), {}, {}, {}},
    };
    // Every field must be there as shipped, or the sample is left out.
    for (const QList<TCol> *cols : {&head, &lines})
        for (const TCol &c : *cols) {
            // Any object other than ObjOrd maps to ORDLINE, which covers both lists here.
            const QString table = c.Obj == ObjOrd ? QStringLiteral("ORD") : QStringLiteral("ORDLINE");
            // A link column needs both its own field and the field it leads to.
            if (fldId(table, c.Field).isEmpty() || (!c.PathField.isEmpty() && fldId(c.PathObjTable, c.PathField).isEmpty()))
                return;
        }

    {
        // The key is set explicitly instead of being drawn from the sequence, which is why the
        // sequence is adjusted afterwards.
        auto q = ADB.CreateIBSQLS(true);
        q->setSQL(QStringLiteral("insert into TMDC (TMDC_ID, TMDC_NAME, TMDC_FILE, OBJ_ID) "
                                 "values (:TMDC_ID, :TMDC_NAME, :TMDC_FILE, :OBJ_ID)"));
        q->setParam(QStringLiteral("TMDC_ID"), SampleTmplId);
        q->setParam(QStringLiteral("TMDC_NAME"), QStringLiteral("Бланк заказа"));
        q->setParam(QStringLiteral("TMDC_FILE"), QStringLiteral(".\\templates\\order.docx"));
        q->setParam(QStringLiteral("OBJ_ID"), ObjOrd);
        q->execQuery();
    }
    // New templates get the next keys.
    const qint64 gen = ADB.GetGenId(QStringLiteral("TMDC_ID"), 0);
    // GetGenId with step 0 reads the sequence. When the sequence is below 1 it is stepped by the
    // difference, e.g. from 0 by 1, so it ends at the key just used.
    if (gen < SampleTmplId)
        ADB.GetGenId(QStringLiteral("TMDC_ID"), int(SampleTmplId - gen));

    // Writes one TBL row for template 1, with DEP_ID Null for the order itself or the link for the
    // lines. It then writes the nested set of TBLIT nodes: a root, one node per plain column, and
    // two per link column (the link, with the linked field inside it).
    auto addTree = [&](const Variant &ADepId, const QList<TCol> &ACols) {
        const qint64 tbl = ADB.InsRow(QStringLiteral("TBL"), {QStringLiteral("TMDC_ID"), QStringLiteral("DEP_ID")},
                                      {SampleTmplId, ADepId}, true);
        const QStringList fields = {QStringLiteral("TBL_ID"), QStringLiteral("FLD_ID"), QStringLiteral("TBLIT_LFT"),
                                    QStringLiteral("TBLIT_RGT"), QStringLiteral("TBLIT_WIDTH"),
                                    QStringLiteral("TBLIT_POS"), QStringLiteral("TBLIT_DESC"),
                                    QStringLiteral("TBLIT_NAME")};
        // Node count including the root: the header's four columns, one of them a link, give 1 + 3
        // + 2 = 6, so the root spans 1 to 12.
        int size = 1;
        for (const TCol &c : ACols)
            size += c.PathField.isEmpty() ? 1 : 2;
        ADB.InsRow(QStringLiteral("TBLIT"), fields,
                   {tbl, Variant::null(), 1, 2 * size, Variant::null(), Variant::null(), 0, Variant::null()});
        // Bounds are handed out in pre-order after the root's 1, and pos numbers the leaves. For
        // the header: ORD_NUM gets 2-3 at position 0, ORD_DATE 4-5 at 1, CLIENT_ID 6-9 with
        // CLIENT_NAME 7-8 at 2, and ORD_SUM 10-11 at 3.
        int lft = 2, pos = 0;
        for (const TCol &c : ACols) {
            const QString table = c.Obj == ObjOrd ? QStringLiteral("ORD") : QStringLiteral("ORDLINE");
            const Variant name = c.Name.isEmpty() ? Variant::null() : Variant(c.Name);
            if (c.PathField.isEmpty()) {
                ADB.InsRow(QStringLiteral("TBLIT"), fields,
                           {tbl, fldId(table, c.Field), lft, lft + 1, 100, pos++, 0, name});
                lft += 2;
            } else {
                // The link node has no position and a width of 70; the leaf sits one step inside
                // its bounds and takes the caption.
                ADB.InsRow(QStringLiteral("TBLIT"), fields,
                           {tbl, fldId(table, c.Field), lft, lft + 3, 70, Variant::null(), 0, Variant::null()});
                ADB.InsRow(QStringLiteral("TBLIT"), fields,
                           {tbl, fldId(c.PathObjTable, c.PathField), lft + 1, lft + 2, 150, pos++, 0, name});
                lft += 4;
            }
        }
    };
    // The header tree has no link (DEP_ID Null); the lines tree hangs on the ORDLINE-to-ORD link
    // found above.
    addTree(Variant::null(), head);
    addTree(dep, lines);

    // The shipped administrator fills it from the orders grid and edits templates at once.
    ADB.ExecSQL(QStringLiteral("update UOA set UOA_TMDC = 1 where USR_ID = 1 and OBJ_ID = %d"), {ObjOrd});
    ADB.ExecSQL(QStringLiteral("update USR set USR_TMDC = 1 where USR_ID = 1 and USR_LOGIN = 'admin'"), {});
}
