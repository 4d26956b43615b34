#pragma once

#include "client/workspace/MDI.h"

class TPnImport;

// The import window of the "Сервис" menu: "Импорт", an import panel without a close button over every object the
// user may import into. Closing asks the panel first (a running import is aborted, unsaved links confirmed).
class TMDIImport : public TMDI
{
    Q_OBJECT
public:
    explicit TMDIImport(QWidget *AParent = nullptr);

    TPnImport *PnImport() const { return m_pnImport; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TPnImport *m_pnImport = nullptr;
};

// Makes ShowMDI open import windows (TMDIType::mtImport).
void RegisterMDIImport();
