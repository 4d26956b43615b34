/*
 * Builds and opens the sales database shared by the pivot and export benchmarks. Path hands
 * BenchData a version that includes TDB::DbVersion, so a change of that version rebuilds the file.
 * The fill adds the CUST and SALE objects, writes all rows with loops run on the server, restarts
 * each sequence at its table's highest id and gives the administrator full rights on both objects.
 * Open connects to that file and loads the catalog before the administrator's rights.
 */
#include "benchmarks/support/SalesData.h"

#include "benchmarks/support/BenchDb.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "tests/support/database/TestConfigurator.h"

namespace SalesData {

QString Path()
{
    // The marker is "1." followed by the database version; for example, with DbVersion 20 it reads
    // 1.20.
    return BenchData(QStringLiteral("sales.fdb"), QStringLiteral("BenchSales"), QStringLiteral("1.%1").arg(TDB::DbVersion), [](TDB &db) {
        TestConfigurator c(db);
        c.AddObj(QStringLiteral("CUST"), QStringLiteral("Покупатель"));
        c.AddFld(QStringLiteral("CUST"), QStringLiteral("CUST_NAME"), ftStr, QStringLiteral("Название"));
        c.AddObj(QStringLiteral("SALE"), QStringLiteral("Продажа"));
        c.AddLink(QStringLiteral("SALE"), QStringLiteral("CUST_ID"), QStringLiteral("CUST"), true,
                  QStringLiteral("Покупатель"));
        c.AddFld(QStringLiteral("SALE"), QStringLiteral("SALE_DATE"), ftDate, QStringLiteral("Дата"));
        c.AddFld(QStringLiteral("SALE"), QStringLiteral("SALE_SUM"), ftNum182, QStringLiteral("Сумма"));
        c.AddFld(QStringLiteral("SALE"), QStringLiteral("SALE_NOTE"), ftStr, QStringLiteral("Примечание"));
        // Ids 1 to Customers are written explicitly by one server-side loop instead of one client
        // round trip per row.
        ExecCommitted(db, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                         "insert into CUST (CUST_ID, CUST_NAME) values (:i, 'Клиент ' || :i); "
                                         "i = i + 1; end end")
                              .arg(Customers));
        // The customer is mod(i * 7919, Customers) + 1, always within 1 to 1000; for i = 1 it is
        // 919 + 1 = 920. The date is the base date plus mod(i * 31, 1096) days, and the sum (mod(i
        // * 13, 100000) + 1) / 100.00 ranges from 0.01 to 1000.00.
        ExecCommitted(db, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                         "insert into SALE (SALE_ID, CUST_ID, SALE_DATE, SALE_SUM, SALE_NOTE) values "
                                         "(:i, mod(:i * 7919, %2) + 1, dateadd(mod(:i * 31, 1096) day to date "
                                         "'2022-01-01'), (mod(:i * 13, 100000) + 1) / 100.00, 'Продажа № ' || :i); "
                                         "i = i + 1; end end")
                              .arg(Sales)
                              .arg(Customers));
        // Each sequence restarts at the highest id written, so ids generated later start above the
        // loaded rows.
        ExecCommitted(db, QStringLiteral("alter sequence CUST_ID restart with %1").arg(Customers));
        ExecCommitted(db, QStringLiteral("alter sequence SALE_ID restart with %1").arg(Sales));
        // The administrator's id is found by login name and goes into the rights rows below.
        const qint64 admin = db.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                        {QStringLiteral("admin")})
                                 .toInt();
        // Each rights row takes its key from gen_id and joins the table's OBJ row with the Full
        // ACC row, setting the add and export flags to 1.
        for (const char *t : {"CUST", "SALE"})
            ExecCommitted(db, QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, "
                                             "UOA_EXPORT) select gen_id(UOA_ID, 1), %1, O.OBJ_ID, A.ACC_ID, A.ACC_ID, 1, 1 "
                                             "from OBJ O, ACC A where O.OBJ_TABLE = '%2' and A.ACC_SID = 'Full'")
                                  .arg(admin)
                                  .arg(QString::fromLatin1(t)));
    });
}

void Open(TDB &ADB)
{
    // The first call builds the database when it is missing or its marker is older.
    OpenBenchDb(ADB, Path());
    // The catalog is read as at a login: the rights below refer to its objects.
    ADB.SetCatalog(std::make_unique<TObjList>(ADB));
    ADB.Load();
    // The user is set directly by login name, without Login, so no password is checked.
    ADB.CurrentUserId = ADB.SelVals(QStringLiteral("USR_ID"), QStringLiteral("USR"), {QStringLiteral("USR_LOGIN")},
                                    {QStringLiteral("admin")})
                            .toInt();
    // The rights are read after Load because they refer to the catalog's objects.
    ObjList().LoadUOA(ADB.CurrentUserId, Variant::null());
}

} // namespace SalesData
