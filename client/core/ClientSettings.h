#pragma once

#include <QString>

// What the client reads from "client.ini" beside it: section [Info], key ServerAddr (the host of the
// coordination service; empty when the file or key is missing).
struct ClientSettings
{
    QString ServerAddr;

    static ClientSettings Read();
};
