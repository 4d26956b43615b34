#pragma once

#include "client/engine/FltrList.h"
#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSaveList.h"
#include "foundation/Variant.h"

#include <QString>

class TDB;
class TObj;

// The saved filters of one grid as the tools apply them: as the grid's filter button does when the grid opens
// (the defaults checked, the forced ones always), and, when a filter is named, that filter chosen as a click in the
// grid's menu would choose it. The grid's filters are the FLTR rows whose column AField (OBJ_ID, DEP_ID or ST_ID)
// holds AValue, as the current user may use them.
//
//   TSavedFltrChoice choice(QStringLiteral("OBJ_ID"), obj->Id());
//   choice.Choose(filterOption, login, obj->Name());   // an empty option chooses nothing more
//   for (TFltr *f : choice.Chosen) sql.AddFltr(f);
//   sql.AddHideFltrs(&choice.Saved);
class TSavedFltrChoice
{
public:
    TSavedFltrChoice(const QString &AField, const Variant &AValue);

    // Chooses the filter named by AFilter (its key, or else its name) among Saved, then loads the chosen filters
    // into Chosen and checks them. Errors name the filter, AOwner (the object or report) and the user ALogin.
    void Choose(const QString &AFilter, const QString &ALogin, const QString &AOwner);
    // The applied filters for a listing: "name (id)" and "name (id, всегда)" for the forced ones, or "нет".
    QString Names() const;

    TFltrSaveList Saved;
    TFltrMenu Menu;
    TFltrList Chosen;
};

// Date functions of filters read the database server's clock: the tools have no service session, and the service
// runs beside the server.
void UseServerClock(TDB &ADb);
