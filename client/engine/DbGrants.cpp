/*
 * Builds the Firebird GRANT and REVOKE statements for one user's own database account and for
 * every non-system trigger, and runs them. LoadCatalog reads the data objects, the links between
 * them and whether a HIST table exists into m_objs, m_parents and m_hist, and does so only once
 * per instance. UserStatements reads the user's menu flags and row levels, starts with a revoke of
 * everything and then emits grants for the catalog tables and the data objects. TriggerStatements
 * works from the system tables alone. ApplyUser and ApplyTriggers pass the lists to Exec, which
 * runs them in order.
 */
#include "client/engine/DbGrants.h"

#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"

#include <QMap>

#include <algorithm>

namespace {

// Wraps a name in double quotes and doubles any quote inside it, so A"B becomes "A""B". As a
// delimited identifier the name keeps its exact case.
QString Quoted(const QString &AName)
{
    return QLatin1Char('"') + QString(AName).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Only the table is quoted; the account name goes into the statement exactly as given.
QString Grant(const QString &APrivileges, const QString &ATable, const QString &AAccount)
{
    return QStringLiteral("GRANT %1 ON %2 TO %3").arg(APrivileges, Quoted(ATable), AAccount);
}

QString GrantSeq(const QString &ASeq, const QString &AAccount)
{
    return QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(Quoted(ASeq), AAccount);
}

// Full row rights, used for writable catalog tables and for trigger grants on tables.
const QString AllRows = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");

// An empty (null) value counts as false, so a null flag column never grants anything.
bool Flag(const Variant &AValue)
{
    return !AValue.isEmpty() && AValue.toBool();
}

// The order of the levels an action needs: reading the table, the card, editing, deleting.
int Rank(const QString &AAccSid)
{
    // The ranks are compared in UserStatements with >= 1 (read), >= 3 (update) and >= 4 (delete).
    // Any SID not in this table, or an empty one from a null level code, ranks 0 and grants
    // nothing.
    static const QHash<QString, int> ranks{{QStringLiteral("ReadTbl"), 1}, {QStringLiteral("ReadCrd"), 2},
                                           {QStringLiteral("Edit"), 3}, {QStringLiteral("Full"), 4}};
    return ranks.value(AAccSid, 0);
}

} // namespace

// Only a reference to the database is kept, so the TDB must outlive this object.
TDbGrants::TDbGrants(TDB &ADb) : m_db(ADb) {}

const QStringList &TDbGrants::PersonalTables()
{
    static const QStringList tables{QStringLiteral("TBLUSR"),   QStringLiteral("TBLITUSR"), QStringLiteral("CRDUSR"),
                                    QStringLiteral("DETBKUSR"), QStringLiteral("FLTR"),     QStringLiteral("FLTRIT"),
                                    QStringLiteral("FLTRITPT"), QStringLiteral("ST"),       QStringLiteral("STROWPT"),
                                    QStringLiteral("STCOLPT"),  QStringLiteral("STDATPT")};
    return tables;
}

const QStringList &TDbGrants::RightsTables()
{
    static const QStringList tables{QStringLiteral("USR"), QStringLiteral("USRGRP"), QStringLiteral("UOA"),
                                    QStringLiteral("UUA"), QStringLiteral("UGA"),    QStringLiteral("FUA"),
                                    QStringLiteral("FGA")};
    return tables;
}

// Guarded by m_loaded, so one instance keeps the catalog from its first call; catalog changes made
// later are not seen by it.
void TDbGrants::LoadCatalog()
{
    if (m_loaded)
        return;
    auto q = m_db.CreateIBSQLS(m_db.ActiveTransaction());
    // For each object the query takes its table, its flags and the first non-virtual key field by
    // FLD_ID. That key field's name serves as the object's sequence name.
    q->setSQL(QStringLiteral("select O.OBJ_ID, trim(O.OBJ_TABLE), O.OBJ_META, O.OBJ_TREE,\r\n"
                             "  (select first 1 trim(F.FLD_FIELD) from FLD F\r\n"
                             "   join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID\r\n"
                             "   where F.OBJ_ID = O.OBJ_ID and T.FLDTYPE_SID = 'PK' and coalesce(F.FLD_VIRT, 0) = 0\r\n"
                             "   order by F.FLD_ID)\r\n"
                             "from OBJ O\r\n"
                             "order by O.OBJ_ID"));
    for (q->execQuery(); !q->eof(); q->next()) {
        ObjRow o;
        o.Id = q->field(0).toInt();
        o.Table = q->field(1).toString();
        o.Meta = Flag(q->field(2));
        o.Tree = Flag(q->field(3));
        // An object without such a key field falls back to its table name plus "_ID"; a table
        // ORDERS, for example, gives ORDERS_ID.
        o.Seq = q->field(4).isEmpty() ? o.Table + QStringLiteral("_ID") : q->field(4).toString();
        m_objs << o;
    }
    q->close();
    // Each row gives the object that owns a link field and the object the link points to. The
    // result is appended to m_parents, so two links to the same object list it twice.
    q->setSQL(QStringLiteral("select F.OBJ_ID, D.OBJ_ID from DEP D join FLD F on F.FLD_ID = D.FLD_ID"));
    for (q->execQuery(); !q->eof(); q->next())
        m_parents[q->field(0).toInt()] << q->field(1).toInt();
    q->close();
    q->setSQL(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'HIST'"));
    q->execQuery();
    // True when a relation named HIST exists in the database.
    m_hist = q->field(0).toInt() > 0;
    q->close();
    m_loaded = true;
}

QStringList TDbGrants::UserStatements(qint64 AUsrId, const QString &AAccount)
{
    LoadCatalog();
    // The revoke comes first, so running the list replaces whatever the account held before
    // instead of adding to it.
    QStringList sql{QStringLiteral("REVOKE ALL ON ALL FROM %1").arg(AAccount)};

    bool conf = false, acc = false, fltr = false, tmdc = false, params = false;
    {
        auto q = m_db.CreateIBSQLS(m_db.ActiveTransaction());
        q->setSQL(QStringLiteral("select USR_CONF, USR_ACC, USR_FLTR, USR_TMDC, USR_PARAMS from USR where USR_ID = :USR_ID"));
        q->setParam(QStringLiteral("USR_ID"), AUsrId);
        q->execQuery();
        // With no USR row every flag stays false: the account gets reads of the catalog, writes of
        // the personal tables and no configurator role.
        if (!q->eof()) {
            conf = Flag(q->field(0));
            acc = Flag(q->field(1));
            fltr = Flag(q->field(2));
            tmdc = Flag(q->field(3));
            params = Flag(q->field(4));
        }
        q->close();
    }

    // The user's levels per data object: the highest level of any row the user may reach, the add and tree rights.
    struct Right
    {
        int Rank = 0;
        bool Add = false;
        bool Tree = false;
    };
    QHash<qint64, Right> rights;
    {
        QHash<qint64, QString> accSid;
        auto q = m_db.CreateIBSQLS(m_db.ActiveTransaction());
        q->setSQL(QStringLiteral("select ACC_ID, trim(ACC_SID) from ACC"));
        for (q->execQuery(); !q->eof(); q->next())
            accSid[q->field(0).toInt()] = q->field(1).toString();
        q->close();
        // Maps a level code to its SID; a null code gives an empty SID, which ranks 0.
        auto level = [&](const Variant &ACode) { return ACode.isEmpty() ? QString() : accSid.value(ACode.toInt()); };

        // Lets the detailed levels below, which are keyed by UOA_ID, be added to the object their
        // UOA row belongs to.
        QHash<qint64, qint64> objOfUoa;
        q->setSQL(QStringLiteral("select UOA_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE from UOA\r\n"
                                 "where USR_ID = :USR_ID"));
        q->setParam(QStringLiteral("USR_ID"), AUsrId);
        for (q->execQuery(); !q->eof(); q->next()) {
            const qint64 obj = q->field(1).toInt();
            Right &r = rights[obj];
            objOfUoa[q->field(0).toInt()] = obj;
            // Keeps the highest of the rank so far, the level on other people's rows and the level
            // on own rows. For example, ReadTbl on others' rows (1) and Edit on own rows (3) give
            // 3.
            r.Rank = std::max({r.Rank, Rank(level(q->field(2))), Rank(level(q->field(3)))});
            // The add and tree rights are ORed over all of the user's UOA rows for the object.
            r.Add = r.Add || Flag(q->field(4));
            r.Tree = r.Tree || Flag(q->field(5));
        }
        q->close();
        // A detailed level on owned rows: the levels given per owner and per owner's group.
        q->setSQL(QStringLiteral("select A.UOA_ID, X.ACC_ID from UOA A join UUA X on X.UOA_ID = A.UOA_ID\r\n"
                                 "where A.USR_ID = :USR_ID\r\n"
                                 "union all\r\n"
                                 "select A.UOA_ID, X.ACC_ID from UOA A join UGA X on X.UOA_ID = A.UOA_ID\r\n"
                                 "where A.USR_ID = :USR_ID"));
        q->setParam(QStringLiteral("USR_ID"), AUsrId);
        for (q->execQuery(); !q->eof(); q->next()) {
            // The per-owner and per-group levels can only raise the rank; the add and tree rights
            // come from UOA alone.
            Right &r = rights[objOfUoa.value(q->field(0).toInt())];
            r.Rank = std::max(r.Rank, Rank(level(q->field(1))));
        }
        q->close();
    }

    // Pointers into m_objs; they stay valid because m_objs is not changed during this call.
    QHash<qint64, const ObjRow *> byId;
    for (const ObjRow &o : m_objs)
        byId[o.Id] = &o;

    // Catalog tables.
    for (const ObjRow &o : m_objs) {
        // Only catalog objects are handled here; data objects are granted below from the rights.
        if (!o.Meta)
            continue;
        const bool rightsTable = RightsTables().contains(o.Table);
        // The checks run in a fixed order. Personal tables are always writable. Rights tables need
        // the rights-window right, and FUA and FGA may also be written with the filters right.
        // TMDC needs the configurator or templates right. Any other catalog table needs the
        // configurator right.
        bool write = conf;
        if (PersonalTables().contains(o.Table))
            write = true;
        else if (rightsTable)
            write = acc || (fltr && (o.Table == QLatin1String("FUA") || o.Table == QLatin1String("FGA")));
        else if (o.Table == QLatin1String("TMDC"))
            write = conf || tmdc;
        // A writable table also gets usage of its key sequence, so inserts can draw their ids.
        if (write) {
            sql << Grant(AllRows, o.Table, AAccount) << GrantSeq(o.Seq, AAccount);
            continue;
        }
        // A USR table that is not writable gets no SELECT, which keeps its password column
        // unreadable; every account reads USRPUB instead.
        if (o.Table != QLatin1String("USR"))
            sql << Grant(QStringLiteral("SELECT"), o.Table, AAccount);
        // The parameters right adds UPDATE on PARAMS on top of its SELECT.
        if (o.Table == QLatin1String("PARAMS") && params)
            sql << Grant(QStringLiteral("UPDATE"), o.Table, AAccount);
    }
    sql << Grant(QStringLiteral("SELECT"), QStringLiteral("USRPUB"), AAccount);
    // The change history: everyone reads it (the client shows only the objects and fields the person may see);
    // only the history triggers write it, with their own grants.
    if (m_hist)
        sql << Grant(QStringLiteral("SELECT"), QStringLiteral("HIST"), AAccount);

    // Data objects: what the levels allow, and reading what their rows link to.
    QMap<qint64, QSet<QString>> privileges;
    // A work list of objects that need SELECT; it is widened through their links below.
    QList<qint64> reads;
    for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
        const ObjRow *o = byId.value(it.key());
        // Skips ids missing from the catalog and catalog objects, which were handled above.
        if (!o || o->Meta)
            continue;
        const Right &r = it.value();
        // The entry is created even for rank 0. An object whose set stays empty gets no statement.
        QSet<QString> &p = privileges[o->Id];
        // SELECT is not added to p here; the walk below adds it to this object and to every object
        // it links to.
        if (r.Rank >= 1)
            reads << o->Id;
        if (r.Rank >= 3)
            p << QStringLiteral("UPDATE");
        if (r.Rank >= 4)
            p << QStringLiteral("DELETE");
        if (r.Add)
            p << QStringLiteral("INSERT");
        // With the tree right, every linked object marked Tree gets all four privileges and joins
        // the read walk.
        if (r.Tree)
            for (qint64 parent : m_parents.value(o->Id))
                if (const ObjRow *g = byId.value(parent); g && g->Tree) {
                    privileges[g->Id] << QStringLiteral("SELECT") << QStringLiteral("INSERT")
                                      << QStringLiteral("UPDATE") << QStringLiteral("DELETE");
                    reads << g->Id;
                }
    }
    QSet<qint64> readable;
    // A depth-first walk over the links: each readable object makes the objects it links to
    // readable, transitively. The readable set stops repeats and cycles. If A links to B and B
    // links to C, reading A gives SELECT on B and C. Catalog objects reached this way get an entry
    // but are skipped at output.
    while (!reads.isEmpty()) {
        const qint64 id = reads.takeLast();
        if (readable.contains(id))
            continue;
        readable << id;
        privileges[id] << QStringLiteral("SELECT");
        reads << m_parents.value(id);
    }
    // QMap iterates by object id, so the statements come out in a stable order.
    for (auto it = privileges.cbegin(); it != privileges.cend(); ++it) {
        const ObjRow *o = byId.value(it.key());
        if (!o || o->Meta || it.value().isEmpty())
            continue;
        QStringList p;
        // Privileges are listed in a fixed order, whatever the set's iteration order.
        for (const char *name : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            if (it.value().contains(QString::fromLatin1(name)))
                p << QString::fromLatin1(name);
        sql << Grant(p.join(QStringLiteral(", ")), o->Table, AAccount);
        // INSERT also needs usage of the key sequence.
        if (it.value().contains(QStringLiteral("INSERT")))
            sql << GrantSeq(o->Seq, AAccount);
    }

    // The configurator right also gets the RDB$ADMIN role.
    if (conf)
        sql << QStringLiteral("GRANT RDB$ADMIN TO %1").arg(AAccount);
    return sql;
}

// Does not call LoadCatalog; it reads only the system tables.
QStringList TDbGrants::TriggerStatements()
{
    QMap<QString, QStringList> uses; // trigger -> statements
    auto q = m_db.CreateIBSQLS(m_db.ActiveTransaction());
    // DISTINCT gives one row per trigger and name, even when a trigger uses a name several times.
    // The rows are ordered by trigger, then by name.
    q->setSQL(QStringLiteral("select distinct trim(D.RDB$DEPENDENT_NAME), trim(D.RDB$DEPENDED_ON_NAME), "
                             "D.RDB$DEPENDED_ON_TYPE\r\n"
                             "from RDB$DEPENDENCIES D\r\n"
                             "join RDB$TRIGGERS T on T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME\r\n"
                             "where D.RDB$DEPENDENT_TYPE = 2 and coalesce(T.RDB$SYSTEM_FLAG, 0) = 0\r\n"
                             "  and D.RDB$DEPENDED_ON_TYPE in (0, 5, 14)\r\n"
                             "order by 1, 2"));
    QStringList sql;
    for (q->execQuery(); !q->eof(); q->next()) {
        const QString trigger = Quoted(q->field(0).toString());
        const QString name = Quoted(q->field(1).toString());
        // Type 0 is a table or view and gets full row rights; type 5 is a procedure and gets
        // EXECUTE; the default, which the query limits to type 14, is a sequence and gets USAGE.
        switch (q->field(2).toInt()) {
        case 0:
            sql << QStringLiteral("GRANT %1 ON %2 TO TRIGGER %3").arg(AllRows, name, trigger);
            break;
        case 5:
            sql << QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO TRIGGER %2").arg(name, trigger);
            break;
        default:
            sql << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO TRIGGER %2").arg(name, trigger);
            break;
        }
    }
    q->close();
    return sql;
}

// Runs the statements in list order on one statement object. An exception stops the loop and
// leaves the earlier statements applied within the transaction, which the caller commits or rolls
// back.
void TDbGrants::Exec(const QStringList &AStatements)
{
    auto q = m_db.CreateIBSQLC();
    for (const QString &s : AStatements) {
        q->setSQL(s);
        q->execQuery();
    }
}

void TDbGrants::ApplyUser(qint64 AUsrId, const QString &AAccount)
{
    // The list starts with the revoke, so a failure partway leaves the account with fewer grants
    // until the caller rolls back.
    Exec(UserStatements(AUsrId, AAccount));
}

void TDbGrants::ApplyTriggers()
{
    Exec(TriggerStatements());
}
