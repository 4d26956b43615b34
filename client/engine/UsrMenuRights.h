#pragma once

#include <QList>
#include <QStringList>

class TObj;
class TObjList;

// What a user's menus are made of, shared by the rights window's menu tab and `dbadmin users`:
// - the Boolean columns of USR that show or hide whole windows, the report column first, then the settings
//   columns, in menu order;
// - the objects that can appear in the "Данные" menu (neither catalog objects nor hidden from menus), in catalog
//   order; a user sees those whose UOA row has UOA_MENU set.
namespace UsrMenuRights {

// "USR_ST" (reports), then "USR_CONF", "USR_ACC", "USR_FLTR", "USR_TMDC", "USR_PARAMS".
const QStringList &ReportFields();
const QStringList &SettingFields();
QStringList AllFields();

QList<TObj *> DataMenuObjs(const TObjList &ACatalog);

} // namespace UsrMenuRights
