#pragma once

#include <QStringList>

class QTextStream;

// The administrator's command-line tool (dbadmin): creates a database from the shipped template, upgrades one the
// way the client does when it connects, and checks that a catalog describes its physical schema.
//
//   dbadmin create FILE          a new version-1 database (an existing file is never overwritten)
//   dbadmin upgrade LOCATION     raise the catalog to the current version, one progress line per step
//   dbadmin check LOCATION       list every difference between catalog and schema
//   dbadmin catalog LOCATION     load the catalog as the client does and print it
//   dbadmin rows LOCATION TABLE --as LOGIN [--view SID]
//   dbadmin add-object LOCATION --name NAME [--name2 NAME2] [--tree]
//   dbadmin drop-object LOCATION TABLE
//   dbadmin add-field LOCATION TABLE --name NAME --type TYPE [--size N] [--not-null] [--link TABLE [--rule RULE]]
//                     [--formula TEXT]
//   dbadmin change-field LOCATION TABLE COLUMN [--name NAME] [--size N] [--formula TEXT]
//   dbadmin drop-field LOCATION TABLE COLUMN
//   dbadmin passwd LOCATION LOGIN     the new password comes from standard input, never from the command line
//   dbadmin users LOCATION
//   dbadmin reader LOCATION ACCOUNT   the catalog reader of the desktops; its password from standard input
//   dbadmin add-trigger LOCATION --type TYPE --dest TABLE.COLUMN [--source TABLE.COLUMN] [--source2 TABLE.COLUMN]
//                       [--link TABLE.COLUMN] [--order N] [--no-recalc]
//   dbadmin drop-trigger LOCATION ID
//
// Each command is one row of the command table in DbAdmin.cpp (its word, arguments, options, usage lines and the
// function that runs it, receiving the parsed DbAdminArgs); the usage text is built from those rows.
// LOCATION follows the Firebird client: a file path opens the file in-process, "host:path" goes to a server.
// --user LOGIN signs in as that person (the password from standard input; the server checks it and allows what the
// person's grants allow, and the engine's rights are that person's). Otherwise the command acts as the database
// owner: --db-user and --password (or --password-stdin, NORVALEX_DB_PASSWORD) override the credentials of
// "client.ini" (default SYSDBA); on a server location the owner's password must be known, the built-in default is
// not tried there.
class DbAdmin
{
public:
    enum ExitCode { Ok = 0, Differences = 1, Failed = 2, Usage = 64 };

    // Runs one command; `args` are the command-line arguments without the program name.
    static int Run(const QStringList &args, QTextStream &out, QTextStream &err);

    static QString HelpText();
};
