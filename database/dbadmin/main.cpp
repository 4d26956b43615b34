/*
 * Passes the arguments after the program name to DbAdmin::Run, whose result becomes the exit code.
 */
#include "database/lib/DbAdmin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    return DbAdmin::Run(app.arguments().mid(1), out, err);
}
