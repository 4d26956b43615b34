/*
 * Turns each catalog entry into text through small helpers. PathText joins a field path with '>'.
 * TypeText and RuleText look up code names through the gateway's code tables. NodeText walks a
 * formula tree recursively. Flag adds a label only when its condition holds. PrintCatalog takes
 * the gateway once from the list, writes the object, field and link lines in list order, and
 * flushes the stream at the end.
 */
#include "client/catalog/CatalogPrinter.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/core/CodeEnums.h"
#include "client/core/CodeTables.h"
#include "client/core/DB.h"

#include <QTextStream>

namespace {

QString Quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// For example, the path [CLIENT_ID] and the field CLIENT_NAME give "CLIENT_ID>CLIENT_NAME". A null
// field is printed as "?".
QString PathText(const TFldListBase &APath, const TFld *AFld)
{
    QStringList parts;
    for (const TFld *f : APath)
        parts << f->Field();
    parts << (AFld ? AFld->Field() : QStringLiteral("?"));
    return parts.join(QLatin1Char('>'));
}

// String fields add their length to the code name, so a string type with length 50 prints as its
// code name followed by "(50)".
QString TypeText(TDB &db, const TFld &f)
{
    const TFldType t = f.FldType();
    if (t == ftNone)
        return QStringLiteral("без типа");
    const QString sid = db.CodeTables().EnsureFldType(db).ByMember(t)->SId;
    return t == ftStr ? sid + QStringLiteral("(%1)").arg(f.Len()) : sid;
}

QString RuleText(TDB &db, TFKRule r)
{
    return r == fkNone ? QStringLiteral("без правила") : db.FKRuleToSQL(r);
}

// A node is printed in this order of checks. A field value prints as its path. A function prints
// as its code name with its arguments in brackets, separated by "; " and printed recursively.
// Anything else is a constant: strings go in single quotes, an empty value prints as NULL, and
// other values use the database's literal form for their type.
QString NodeText(TDB &db, TFrmlIt &it)
{
    if (it.FldValue())
        return PathText(it.Path, it.FldValue());
    const TFrmlFunc func = it.Func();
    if (func != ffNone) {
        QStringList args;
        for (TFrmlIt *child : it.FrmlItList)
            args << NodeText(db, *child);
        return db.CodeTables().EnsureFrmlFunc(db).ByMember(func)->SId + QLatin1Char('(')
               + args.join(QStringLiteral("; ")) + QLatin1Char(')');
    }
    const TFldType type = it.FldType();
    if (type == ftStr)
        return QLatin1Char('\'') + it.Value().toString() + QLatin1Char('\'');
    if (it.Value().isEmpty())
        return QStringLiteral("NULL");
    return db.VarToDBStrByFldType(it.Value(), type).toString();
}

void Flag(QStringList &AFlags, bool AOn, const char *AText)
{
    if (AOn)
        AFlags << QString::fromUtf8(AText);
}

} // namespace

void PrintCatalog(const TObjList &AList, QTextStream &AOut)
{
    TDB &db = AList.Gateway();
    for (TObj *o : AList) {
        QStringList flags;
        Flag(flags, o->Ref(), "справочник");
        Flag(flags, o->Sys(), "системный");
        Flag(flags, o->Meta(), "каталог");
        Flag(flags, o->Tree(), "иерархия");
        Flag(flags, o->HasTree(), "с иерархией");
        Flag(flags, o->NoMenu(), "вне меню");
        // The fetch-all flag and the copy group are printed only when the object has the matching
        // column.
        Flag(flags, o->IndexOf(QStringLiteral("OBJ_FETCHALL")) >= 0 && o->FetchAll(), "загружать все");
        if (o->IndexOf(QStringLiteral("OBJ_COPYGRP")) >= 0 && !o->CopyGrd().isEmpty())
            flags << QStringLiteral("группа копирования ") + Quoted(o->CopyGrd());
        // The template is printed when either its text or its field list is present, so an empty
        // template text can still print its fields.
        if (!o->TmplFldList.IsEmpty() || !o->Tmpl().isEmpty()) {
            QStringList fields;
            for (const TObjValue *v : o->TmplFldList)
                fields << PathText(v->Path, v->Fld());
            flags << QStringLiteral("шаблон ") + Quoted(o->Tmpl())
                         + (fields.isEmpty() ? QString() : QStringLiteral(": ") + fields.join(QStringLiteral(", ")));
        }
        AOut << o->Table() << ' ' << o->Id() << ' ' << Quoted(o->Name()) << " / " << Quoted(o->Name2());
        if (!flags.isEmpty())
            AOut << "; " << flags.join(QStringLiteral(", "));
        AOut << '\n';

        for (TFld *f : o->FldList) {
            // The foreign-key target and its rule are added to the first part (the type), not as a
            // separate flag.
            QStringList parts{TypeText(db, *f)};
            if (f->FKObj())
                parts[0] += QStringLiteral(" -> ") + f->FKObj()->Table() + QStringLiteral(" (")
                            + RuleText(db, f->FKRule()) + QLatin1Char(')');
            Flag(parts, f->NotNull(), "обязательное");
            Flag(parts, f->Def0(), "по умолчанию 0");
            Flag(parts, f->Virt(), "виртуальное");
            Flag(parts, f->Sys(), "системное");
            if (!f->SId().isEmpty())
                parts << QStringLiteral("sid ") + Quoted(f->SId());
            Flag(parts, f->Acc(), "владелец");
            Flag(parts, f->NoTbl(), "не в таблицах");
            Flag(parts, f->NoCrd(), "не в карточках");
            Flag(parts, f->Bool3(), "три состояния");
            // A formula with no root node prints as empty rather than failing.
            if (f->HasFrml())
                parts << QStringLiteral("формула ")
                             + (f->Frml.RootFrmlIt() ? NodeText(db, *f->Frml.RootFrmlIt()) : QStringLiteral("пустая"));
            AOut << "  " << f->Field() << ' ' << f->Id() << ' ' << Quoted(f->Name()) << ": "
                 << parts.join(QStringLiteral(", ")) << '\n';
        }
        for (TDep *d : o->ChildList) {
            // Each link line names the table and column of the child side of the link.
            AOut << "  связь " << d->Id() << ": " << d->ChildFld()->Obj()->Table() << '.' << d->ChildFld()->Field()
                 << ", при удалении " << RuleText(db, d->FKRule());
            if (!d->Name().isEmpty())
                AOut << ", " << Quoted(d->Name());
            AOut << '\n';
        }
    }
    AOut.flush();
}
