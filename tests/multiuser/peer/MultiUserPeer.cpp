// A second client for the tests of several users on one database: a process of its own that opens a database the
// way the client does (gateway, catalog, the administrator signed in) and works on it by commands read from stdin,
// one per line, words separated by tabs. Every command answers one line: "ok" with an optional value, or "error"
// and the error text (its lines joined by " | "). The database user and password come from the environment
// (NORVALEX_PEER_USER, NORVALEX_PEER_PASSWORD), never from the command line.
//
//   open LOCATION [LOGIN]    connect, load the catalog, sign in as LOGIN (admin when not given; empty password)
//   attach LOCATION          only attach (no catalog, no upgrade); detach ends it
//   count TABLE              rows of a table through the read transaction (sees what others committed)
//   new TABLE                a new record with its defaults
//   load TABLE ID            the row into the record (every field)
//   set FIELD VALUE          a user write of an item (the value as the user types it; "-" for empty)
//   get FIELD                the item's value
//   post                     the record's insert or update in the change transaction (started when needed)
//   delete                   deletes the loaded record in the change transaction (started when needed)
//   commit, rollback         ends the change transaction
//   history TABLE ID         the row's changes as the "История" window lists them, newest first, one per line:
//                            change key, moment (ISO), when, who, action, field, was, became
//   revert TABLE CHANGE      "Вернуть" on that change
//   deleted TABLE            the "Удаленные записи" list, one per line: row key, when, who, the row's text
//   restore TABLE ID         "Восстановить" on that row
//   counter TABLE FIELD CNT  gives FIELD the formula "counter CNT of the row its first link reaches"
//   newmany TABLE N FIELD V  N new records, each with its defaults and FIELD := V (formulas follow), posted and
//                            committed one by one
//   treeload TABLE           loads the group tree of a hierarchy object
//   treeadd PARENT NAME      adds a group under the group captioned PARENT (the root is "Корень")
//   quit
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/History.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/TreeGrp.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/FrmlBuild.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The hash of the empty password (the administrator's in the shipped database).
const char *const EmptyPasswordHash = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";

QStringList Params()
{
    return {QStringLiteral("user_name=") + qEnvironmentVariable("NORVALEX_PEER_USER"),
            QStringLiteral("password=") + qEnvironmentVariable("NORVALEX_PEER_PASSWORD"),
            QStringLiteral("lc_ctype=UTF8")};
}

TTreeGrpItem *FindGroup(TTreeGrpItem *AItem, const QString &ACapt)
{
    if (AItem->Capt() == ACapt)
        return AItem;
    for (TTreeGrpItem *c : AItem->Children())
        if (TTreeGrpItem *hit = FindGroup(c, ACapt))
            return hit;
    return nullptr;
}

class Peer
{
public:
    QString Run(const QStringList &w)
    {
        const QString &cmd = w.value(0);
        if (cmd == QLatin1String("open")) {
            m_db.Database().setParams(Params());
            m_db.SetDatabaseName(w.value(1));
            m_db.Connect();
            SetDB(&m_db);
            m_db.SetCatalog(std::make_unique<TObjList>(m_db));
            m_db.Load();
            const QString login = w.size() > 2 ? w.value(2) : QStringLiteral("admin");
            if (!m_db.Login(login, QString::fromLatin1(EmptyPasswordHash)))
                RaiseErrFmt(QStringLiteral("%s cannot sign in"), {login});
            ObjList().LoadUOA(m_db.CurrentUserId, Variant::null());
            return QString();
        }
        if (cmd == QLatin1String("attach")) {
            m_raw = std::make_unique<FbDatabase>();
            m_raw->setDatabaseName(w.value(1));
            m_raw->setParams(Params());
            m_raw->open();
            return QString::number(m_raw->attachedUsers().size());
        }
        if (cmd == QLatin1String("detach")) {
            m_raw.reset();
            return QString();
        }
        if (cmd == QLatin1String("count")) {
            auto q = m_db.CreateIBSQLS();
            q->setSQL(QStringLiteral("select count(*) from %1").arg(ObjList().GetObjByTable(w.value(1))->Table()));
            q->execQuery();
            const QString n = q->field(0).toString();
            q->close();
            return n;
        }
        if (cmd == QLatin1String("new")) {
            m_rec = std::make_unique<TRec>();
            m_rec->SetObj(ObjList().GetObjByTable(w.value(1)));
            m_rec->SetDefaultValues();
            return QString();
        }
        if (cmd == QLatin1String("load")) {
            m_rec = std::make_unique<TRec>();
            m_rec->SetObj(ObjList().GetObjByTable(w.value(1)));
            m_rec->AddAllToSelect();
            m_rec->SetRecId(w.value(2).toLongLong());
            return QString();
        }
        if (cmd == QLatin1String("set")) {
            TRecItem *item = m_rec->RecItemByField(w.value(1));
            const QString text = w.value(2);
            item->SetValue(text == QLatin1String("-") ? Variant::null()
                                                      : m_db.StrToVarByFldType(text, item->Fld->FldType()));
            return QString();
        }
        if (cmd == QLatin1String("get"))
            return m_rec->RecItemByField(w.value(1))->Value().toString();
        if (cmd == QLatin1String("post")) {
            if (!m_db.ActiveTransaction())
                m_db.StartTransaction();
            m_rec->Post();
            return QString::number(m_rec->RecId());
        }
        if (cmd == QLatin1String("delete")) {
            if (!m_db.ActiveTransaction())
                m_db.StartTransaction();
            m_rec->Delete();
            return QString();
        }
        if (cmd == QLatin1String("history")) {
            THistory h(ObjList().GetObjByTable(w.value(1)));
            QStringList lines;
            for (const THistChange &c : h.Changes(w.value(2).toLongLong()))
                lines << QStringList{QString::number(c.Id), DateSerial::toDateTime(c.Moment).toString(Qt::ISODate),
                                     c.When, c.Who, c.KindText, c.Caption, c.Was, c.Became}
                             .join(QLatin1Char('\t'));
            return lines.join(QLatin1Char('\n'));
        }
        if (cmd == QLatin1String("revert")) {
            THistory(ObjList().GetObjByTable(w.value(1))).Revert(w.value(2).toLongLong());
            return QString();
        }
        if (cmd == QLatin1String("deleted")) {
            THistory h(ObjList().GetObjByTable(w.value(1)));
            QStringList lines;
            for (const THistDeleted &d : h.Deleted())
                lines << QStringList{QString::number(d.RowId), d.When, d.Who, d.Title}.join(QLatin1Char('\t'));
            return lines.join(QLatin1Char('\n'));
        }
        if (cmd == QLatin1String("restore")) {
            THistory(ObjList().GetObjByTable(w.value(1))).Restore(w.value(2).toLongLong());
            return QString();
        }
        if (cmd == QLatin1String("commit")) {
            m_db.CommitTransaction();
            return QString();
        }
        if (cmd == QLatin1String("rollback")) {
            m_db.RollbackTransaction();
            return QString();
        }
        if (cmd == QLatin1String("counter")) {
            TObj *obj = ObjList().GetObjByTable(w.value(1));
            TFld *fld = obj->GetFldByField(w.value(2));
            TFld *link = nullptr;
            for (TFld *f : obj->FldList)
                if (f->FKObj() && f->FKObj()->FldList.FindByField(w.value(3))) {
                    link = f;
                    break;
                }
            if (!link)
                RaiseErr(QStringLiteral("no link to the counter"));
            FrmlBuild::SetFrml(fld, FrmlBuild::Fn(ffInc, FrmlBuild::Op(link->FKObj()->GetFldByField(w.value(3)),
                                                                       {link})));
            return QString();
        }
        if (cmd == QLatin1String("newmany")) {
            TObj *obj = ObjList().GetObjByTable(w.value(1));
            const int n = w.value(2).toInt();
            for (int i = 0; i < n; ++i) {
                TRec rec;
                rec.SetObj(obj);
                rec.SetDefaultValues();
                TRecItem *item = rec.RecItemByField(w.value(3));
                item->SetValue(m_db.StrToVarByFldType(w.value(4), item->Fld->FldType()));
                m_db.StartTransaction();
                try {
                    rec.Post();
                    m_db.CommitTransaction();
                } catch (...) {
                    m_db.RollbackTransaction();
                    throw;
                }
            }
            return QString();
        }
        if (cmd == QLatin1String("treeload")) {
            m_tree = std::make_unique<TTreeGrp>();
            m_tree->Load(ObjList().GetObjByTable(w.value(1)));
            return QString();
        }
        if (cmd == QLatin1String("treeadd")) {
            TTreeGrpItem *parent = FindGroup(m_tree->RootTreeItem(), w.value(1));
            if (!parent)
                RaiseErr(QStringLiteral("no such group"));
            std::unique_ptr<TTreeGrpItem> item = m_tree->CreateTreeItem();
            item->SetCapt(w.value(2));
            m_tree->Add(parent, std::move(item));
            return QString();
        }
        RaiseErrFmt(QStringLiteral("unknown command \"%s\""), {cmd});
    }

    ~Peer()
    {
        m_tree.reset();
        m_rec.reset();
        if (m_db.Connected()) {
            m_db.Clear();
            SetDB(nullptr);
        }
    }

private:
    TDB m_db;
    std::unique_ptr<FbDatabase> m_raw;
    std::unique_ptr<TRec> m_rec;
    std::unique_ptr<TTreeGrp> m_tree;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Peer peer;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (words.value(0) == QLatin1String("quit"))
            break;
        QString answer;
        try {
            const QString value = peer.Run(words);
            answer = value.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok\t") + value;
        } catch (...) {
            answer = QStringLiteral("error\t") + ErrorChain(std::current_exception()).join(QStringLiteral(" | "));
        }
        answer.replace(QLatin1Char('\n'), QStringLiteral(" | ")).remove(QLatin1Char('\r'));
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}
