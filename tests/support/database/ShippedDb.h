#pragma once

#include "client/core/DB.h"

#include <QTemporaryDir>

// A fresh copy of the shipped version-20 database, connected through a TDB that is installed as the process's
// gateway, with its catalog loaded. The gateway is uninstalled again on destruction.
//
//   ShippedDb s;
//   TObj *clients = ObjList().GetObjByTable("CLIENT");
class ShippedDb
{
public:
    ShippedDb();
    ~ShippedDb();

    TDB db;
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
