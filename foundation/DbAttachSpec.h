#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FbDatabase;

// How a worker thread attaches to the database the UI thread's gateway has open: the same location and the same
// connection parameters, on an attachment of its own (a Firebird attachment must not serve two threads at once;
// embedded databases allow several attachments in one process). Location and parameters are read on the thread
// that owns the open database and handed to the worker, which attaches with Attach. Attach is the one place where
// such attachments sign in, so that a different way of signing in changes only here.
//
//   const DbAttachSpec how = DbAttachSpec::Of(DB().Database());    // UI thread
//   std::unique_ptr<FbDatabase> db = how.Attach();                  // worker thread
//
// The password travels inside the parameters and is never written to any message. Attach raises EFbError (the
// server's text) or ExceptionPos as FbDatabase::open does. Plain value; any thread may use its own copy.
struct DbAttachSpec
{
    QString Location;
    QStringList Params;

    static DbAttachSpec Of(const FbDatabase &ADb);
    // A new open attachment, owned by the caller and used by the calling thread only.
    std::unique_ptr<FbDatabase> Attach() const;
};
