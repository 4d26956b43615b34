/*
 * Tests TDB's schema statements in two layers. The text builders are compared with exact statement
 * strings. Their executing counterparts run against a database made by CreateV20Database, and the
 * result is read back from Firebird's system tables. The SchemaDDL fixture gives each test a new
 * database in a temporary directory. It also rolls back any transaction a test leaves open. inTr
 * commits each group of changes on its own, and sel reads the first column of the first row, so
 * every check sees only committed metadata.
 */
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SchemaDDL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file lives inside the QTemporaryDir. Members are destroyed in reverse order, so db
        // closes before dir deletes the directory.
        path = dir.filePath(QStringLiteral("ddl.fdb"));
        CreateV20Database(path);
        db.SetDatabaseName(path);
        db.Connect();
    }
    void TearDown() override
    {
        // A test that stops between StartTransaction and commit or rollback would leave changes
        // pending. They are rolled back here so nothing half done is committed.
        if (db.ActiveTransaction())
            db.RollbackTransaction();
    }
    // Runs f in its own committed change transaction.
    template<typename F>
    void inTr(F &&f)
    {
        // There is no try block. If f throws, the commit is skipped and the open transaction is
        // left for TearDown to roll back.
        db.StartTransaction();
        f();
        db.CommitTransaction();
    }
    Variant sel(const QString &sql)
    {
        auto q = db.CreateIBSQLS();
        q->setSQL(sql);
        q->execQuery();
        // No row gives Variant::null(), so checks that an object is gone use isNull on the result.
        return q->eof() ? Variant::null() : q->field(0);
    }

    // Declared before db so the directory outlives the connection.
    QTemporaryDir dir;
    QString path;
    TDB db;
};

} // namespace

TEST_F(SchemaDDL, Texts)
{
    // A table comes out as three statements: the table with its key column in the PK domain, a
    // primary key constraint named PK_ plus the key column, and a sequence named after the key
    // column.
    EXPECT_EQ(db.CreateTableText(QStringLiteral("CLIENT"), QStringLiteral("CLIENT_ID")),
              (QStringList{QStringLiteral("create table CLIENT (CLIENT_ID PK NOT NULL)"),
                           QStringLiteral("alter table CLIENT add constraint PK_CLIENT_ID primary key (CLIENT_ID)"),
                           QStringLiteral("create sequence CLIENT_ID")}));
    // Each case gives a field type, the not-null and default-zero flags, and the exact text
    // expected.
    struct Case { TFldType type; bool nn; bool def0; const char *text; };
    // The optional parts leave their separating spaces even when empty. For example, ftNum183 with
    // both flags off ends in two spaces, and ftFK ends in one. ftPK gives an empty text, so no
    // statement is made for a key column. The size 100 shows up only in the varchar of ftStr.
    const Case cases[] = {
        {ftStr, true, false, "alter table T add F varchar(100) character set UTF8 not null collate UNICODE_CI"},
        {ftFK, false, false, "alter table T add F FK "},
        {ftBool, false, true, "alter table T add F BOOL default 0 "},
        {ftInteg, true, true, "alter table T add F INTEG default 0 not null"},
        {ftNum183, false, false, "alter table T add F NUM183  "},
        {ftDate, true, false, "alter table T add F DATE not null"},
        {ftDateTime, false, false, "alter table T add F TIMESTAMP "},
        {ftPK, true, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.CreateFieldText(QStringLiteral("T"), QStringLiteral("F"), c.nn, c.def0, c.type, 100),
                  QString::fromLatin1(c.text));
    // The constraint is named FK_ + child table + column, and the clauses are joined by \r\n.
    // fkCascade puts CASCADE on both delete and update.
    EXPECT_EQ(db.CreateFKText(QStringLiteral("ORD"), QStringLiteral("CLIENT"), QStringLiteral("CLIENT_ID"),
                              QStringLiteral("CLIENT_ID"), fkCascade),
              QStringLiteral("alter table ORD add constraint FK_ORD_CLIENT_ID\r\nforeign key (CLIENT_ID) references "
                             "CLIENT(CLIENT_ID)\r\non delete CASCADE on update CASCADE"));
    // The static builder names the trigger FK_ + parent + child. The trigger fires before delete
    // on the parent and deletes the child rows whose column equals OLD of the parent key.
    EXPECT_EQ(TDB::CreateFKTriggerText(QStringLiteral("CLIENT"), QStringLiteral("ORD"), QStringLiteral("CLIENT_ID"),
                                       QStringLiteral("CLIENT_ID")),
              QStringLiteral("create trigger FK_CLIENT_ORD for CLIENT\r\nactive before delete position 0\r\nas\r\nbegin\r\n"
                             "  delete\r\n  from ORD\r\n  where CLIENT_ID = OLD.CLIENT_ID;\r\nend"));
    // ftBool is stored in the INTEG domain. ftStr has no domain, since it becomes a varchar, so
    // asking for one is an error.
    EXPECT_EQ(db.FldTypeToDomen(ftBool), QStringLiteral("INTEG"));
    EXPECT_TRUE(ERROR_TEXT_OF(db.FldTypeToDomen(ftStr)).startsWith(QStringLiteral("TMain.FldTypeToDomen: Недопустимый тип поля \"")));
    // ftNone is refused with an error rather than producing text.
    EXPECT_TRUE(ERROR_TEXT_OF(db.CreateFieldText(QStringLiteral("T"), QStringLiteral("F"), false, false, ftNone, 1))
                    .startsWith(QStringLiteral("TDB.CreateField: Неизвестный тип поля")));
    // Names reach statements only as plain catalog identifiers.
    for (const char *bad : {"T; drop table USR", "t", "1T", "", "T\"X", "ТАБЛИЦА"})
        EXPECT_EQ(ERROR_TEXT_OF(db.CreateTableText(QString::fromUtf8(bad), QStringLiteral("T_ID"))),
                  QStringLiteral("Недопустимое имя \"%1\" в каталоге.").arg(QString::fromUtf8(bad)));
}

TEST_F(SchemaDDL, TablesFieldsLinksAndTriggersExistInFirebird)
{
    // The tables are created and committed in their own transaction before any field or link is
    // added to them.
    inTr([&] {
        db.CreateTable(QStringLiteral("BUYER"), QStringLiteral("BUYER_ID"));
        db.CreateTable(QStringLiteral("BORD"), QStringLiteral("BORD_ID"));
    });
    inTr([&] {
        // The size 100 becomes the varchar length checked below. The size passed for the other
        // types does not appear in their statements.
        db.CreateField(QStringLiteral("BUYER"), QStringLiteral("BUYER_NAME"), true, false, ftStr, 100);
        db.CreateField(QStringLiteral("BORD"), QStringLiteral("BUYER_ID"), true, false, ftFK, 1);
        // def0 gives BORD_SUM a default of 0. The insert below leaves it out and reads back "0".
        db.CreateField(QStringLiteral("BORD"), QStringLiteral("BORD_SUM"), false, true, ftNum182, 1);
        db.CreateField(QStringLiteral("BORD"), QStringLiteral("BORD_DATE"), false, false, ftDate, 1);
        db.CreateFK(QStringLiteral("BORD"), QStringLiteral("BUYER"), QStringLiteral("BUYER_ID"),
                    QStringLiteral("BUYER_ID"), fkNoAction);
    });
    // trim is needed because the system tables pad names with blanks.
    EXPECT_EQ(sel(QStringLiteral("select trim(RDB$FIELD_SOURCE) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                 "'BORD' and RDB$FIELD_NAME = 'BORD_SUM'")),
              Variant(QStringLiteral("NUM182")));
    // The character length is the size argument, 100.
    EXPECT_EQ(sel(QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on "
                                 "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where R.RDB$RELATION_NAME = 'BUYER' and "
                                 "R.RDB$FIELD_NAME = 'BUYER_NAME'")),
              Variant(100));
    // fkNoAction is stored as the NO ACTION delete rule under the name FK_BORD_BUYER_ID.
    EXPECT_EQ(sel(QStringLiteral("select trim(RDB$DELETE_RULE) from RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = "
                                 "'FK_BORD_BUYER_ID'")),
              Variant(QStringLiteral("NO ACTION")));

    // The sequence of the new table serves InsRow; the cascade trigger removes children with their parent.
    inTr([&] {
        const qint64 client = db.InsRow(QStringLiteral("BUYER"), {QStringLiteral("BUYER_NAME")},
                                        {QStringLiteral("Ромашка")}, true);
        // The first value of the new table's sequence is 1.
        EXPECT_EQ(client, 1);
        // BORD_SUM is not listed, so it takes its default. BORD_DATE is given an explicit null.
        db.InsRow(QStringLiteral("BORD"), {QStringLiteral("BUYER_ID"), QStringLiteral("BORD_DATE")},
                  {client, Variant::null()});
    });
    EXPECT_EQ(sel(QStringLiteral("select BORD_SUM from BORD")).toString(), QStringLiteral("0"));
    // This is opened by hand rather than with inTr because the delete must fail. The NO ACTION
    // link rejects deleting a parent that still has a child, and the transaction is then rolled
    // back.
    db.StartTransaction();
    EXPECT_TRUE(ERROR_TEXT_OF(db.DelRows(QStringLiteral("BUYER"), {QStringLiteral("BUYER_ID")}, {1}))
                    .contains(QStringLiteral("FOREIGN KEY")));
    db.RollbackTransaction();
    inTr([&] {
        db.CreateFKTrigger(QStringLiteral("BUYER"), QStringLiteral("BORD"), QStringLiteral("BUYER_ID"),
                           QStringLiteral("BUYER_ID"));
    });
    // With the trigger in place, the child row of buyer 1 is removed before the parent, so the
    // same delete now passes.
    inTr([&] { db.DelRows(QStringLiteral("BUYER"), {QStringLiteral("BUYER_ID")}, {1}, 1); });
    EXPECT_EQ(sel(QStringLiteral("select count(*) from BORD")), Variant(0));

    inTr([&] {
        // The trigger drop, the field drop and the widening of BUYER_NAME from 100 to 150 share
        // one transaction.
        db.DropFKTrigger(QStringLiteral("BUYER"), QStringLiteral("BORD"));
        db.DropField(QStringLiteral("BORD"), QStringLiteral("BORD_DATE"));
        db.ChangeFldLen(QStringLiteral("BUYER"), QStringLiteral("BUYER_NAME"), 150);
    });
    // The trigger name is the one CreateFKTriggerText builds, FK_ + parent + child.
    EXPECT_TRUE(sel(QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_BUYER_BORD'")).isNull());
    // A table whose rows were just deleted may still be held by the engine's garbage collection; drop one that
    // never had rows.
    inTr([&] { db.CreateTable(QStringLiteral("SCRATCH"), QStringLiteral("SCRATCH_ID")); });
    inTr([&] { db.DropTable(QStringLiteral("SCRATCH"), QStringLiteral("SCRATCH_ID")); });
    // DropTable also removes the sequence named after the key column.
    EXPECT_TRUE(sel(QStringLiteral("select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'SCRATCH_ID'")).isNull());
    EXPECT_TRUE(sel(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'SCRATCH'")).isNull());
}
